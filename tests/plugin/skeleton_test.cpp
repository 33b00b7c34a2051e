// The skeleton's entry points and window life cycle in-process: failures answer 0, a window
// without a viewer ends the platform's way, and the window object follows codes 1, 2 and 3.
#include <QPainter>
#include <QPointer>
#include <QtTest/QtTest>

#include <cstring>
#include <stdexcept>

#include "platform/qt/Fonts.h"
#include "plugin/Skeleton.h"
#include "tests/plugin/SineRecord.h"

namespace {

// Flags that make TestObject's Open and the Create factory throw; each test that sets one clears
// it again, so later Initialize and Command calls succeed.
bool g_throwInCreate = false;
bool g_throwInOpen = false;
// Counts BuildPicture calls; withoutHostEscHides zeroes it after the window is exposed and waits
// for it to rise after Message(1), which shows a repaint reached the object.
int g_paints = 0;

// OnCommand answers 42 for code 5 and 0 for any other code. It throws on 77, so the tests can
// check that an exception from the object comes back as 0.
class TestObject : public plugin::ResultObject {
public:
    using ResultObject::ResultObject;
    void Open() override {
        if (g_throwInOpen) throw std::runtime_error("open");
        ResultObject::Open();
    }
    int OnCommand(int code) override {
        if (code == 77) throw std::runtime_error("77");
        return code == 5 ? 42 : 0;
    }
    pic::Picture BuildPicture() override {
        ++g_paints;
        pic::Picture p = plugin::ResultPicture(1);
        p.Text(8, 4, "x");
        return p;
    }
    QString Title() const override { return QStringLiteral("Test Window"); }
    // Sizes are in dialog units: the test expects the window's pixel size to equal
    // platform::DialogUnitsToPixels(151, 69).
    int WidthDlu() const override { return 151; }
    int HeightDlu() const override { return 69; }
};

// Initialize copies this text into the caller's name buffer: for language 1 the buffer reads
// "Test", as exceptionsAnswerZero checks.
std::string MenuText(const plugin::HostView& h) { return h.Language() == 1 ? "Test" : "?"; }
plugin::ResultObject* Create(QObject* host) {
    if (g_throwInCreate) throw std::runtime_error("create");
    return new TestObject(host);
}
// 13 is the value Initialize returns when it succeeds with this definition.
const plugin::Definition kDef{13, &MenuText, &Create};

}  // namespace

class SkeletonTest : public QObject {
    Q_OBJECT
    testrec::OwnStore rec_;

private slots:
    // With Create throwing, Initialize returns 0 and leaves the name buffer empty. Message(1104)
    // and Commands 1, 4 and 3 then all answer 0 instead of reaching an object.
    void failedInitialisationAnswersZeroAfterwards() {
        char name[kPluginNameSize] = {};
        g_throwInCreate = true;
        QCOMPARE(plugin::Initialize(kDef, nullptr, name, &rec_.data), 0);
        g_throwInCreate = false;
        QCOMPARE(name[0], '\0');
        QCOMPARE(plugin::Message(1104), 0);
        QCOMPARE(plugin::Command(1), 0);
        QCOMPARE(plugin::Command(4), 0);
        QCOMPARE(plugin::Command(3), 0);
        // A table without its state blocks is refused too.
        DlgHostData empty{};
        QCOMPARE(plugin::Initialize(kDef, nullptr, name, &empty), 0);
        QCOMPARE(plugin::Initialize(kDef, nullptr, name, nullptr), 0);
        QCOMPARE(plugin::Command(1), 0);
    }

    void exceptionsAnswerZero() {
        char name[kPluginNameSize];
        QCOMPARE(plugin::Initialize(kDef, nullptr, name, &rec_.data), 13);
        QCOMPARE(QByteArray(name), QByteArray("Test"));
        QCOMPARE(plugin::Command(5), 42);
        QCOMPARE(plugin::Command(77), 0);
        g_throwInOpen = true;
        QCOMPARE(plugin::Command(1), 0);
        g_throwInOpen = false;
        QCOMPARE(plugin::Command(4), 0);
        // Code 4 answers 0 both before and after code 3, while code 3 itself answers 1.
        QCOMPARE(plugin::Command(3), 1);
        QCOMPARE(plugin::Command(4), 0);
    }

    // Without a viewer, Esc ends the dialog the platform's way: hidden, still the object's.
    void withoutHostEscHides() {
        char name[kPluginNameSize];
        QCOMPARE(plugin::Initialize(kDef, nullptr, name, &rec_.data), 13);
        QCOMPARE(plugin::Message(1107), 1);
        QCOMPARE(plugin::Command(1), 1);
        // A QPointer turns null once its window is deleted, so the later checks can see that code
        // 3 frees windows that code 2 had already released.
        QPointer<plugin::ResultWindow> w = plugin::State().object->Window();
        QVERIFY(w);
        QCOMPARE(w->size(), platform::DialogUnitsToPixels(151, 69));
        QCOMPARE(w->windowTitle(), QStringLiteral("Test Window"));
        QVERIFY(QTest::qWaitForWindowExposed(w));
        g_paints = 0;
        QCOMPARE(plugin::Message(1), 1);
        QTRY_VERIFY(g_paints > 0);
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QCOMPARE(plugin::Command(4), 1);

        // Code 2 lets the window go; a second code 2 before the event loop ran is harmless, and
        // code 1 then makes a new one.
        QCOMPARE(plugin::Command(2), 1);
        QCOMPARE(plugin::Command(2), 1);
        QCOMPARE(plugin::Command(1), 1);
        QPointer<plugin::ResultWindow> w2 = plugin::State().object->Window();
        QVERIFY(w2 && w2 != w);
        QCOMPARE(plugin::Command(2), 1);
        // Code 3 before the deferred deletion still frees both windows.
        QCOMPARE(plugin::Command(3), 1);
        QVERIFY(w.isNull());
        QVERIFY(w2.isNull());
    }

    void windowDeletedBehindTheObjectsBack() {
        char name[kPluginNameSize];
        QCOMPARE(plugin::Initialize(kDef, nullptr, name, &rec_.data), 13);
        QCOMPARE(plugin::Command(1), 1);
        // The window is deleted directly, bypassing the skeleton. Code 4 and Message(1) then
        // answer 0, yet codes 2 and 3 still answer 1.
        delete plugin::State().object->Window();
        QCOMPARE(plugin::Command(4), 0);
        QCOMPARE(plugin::Message(1), 0);
        QCOMPARE(plugin::Command(2), 1);
        QCOMPARE(plugin::Command(3), 1);
    }
};

QTEST_MAIN(SkeletonTest)
#include "skeleton_test.moc"
