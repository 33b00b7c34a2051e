// The built Plg_Locus.so loaded with dlopen: only its three entry points are visible; it
// initialises as the locus kind with its menu text and answers the locus codes without a window.
#include <QApplication>
#include <QtTest/QtTest>

#include <clocale>
#include <cstring>

#include "platform/DynLib.h"
#include "plugin/HostDataFill.h"
#include "tests/plugin/SineRecord.h"

class LocusModuleTest : public QObject {
    Q_OBJECT

    testrec::OwnStore rec_;

private slots:
    void exportsKindAndCodes() {
        std::setlocale(LC_NUMERIC, "C");
        const std::string path =
            QCoreApplication::applicationDirPath().toStdString() + "/Plg_Locus.so";
        std::string error;
        void* lib = platform::LoadLibraryAbs(path, &error);
        QVERIFY2(lib != nullptr, error.c_str());
        auto init = reinterpret_cast<DlgInitializeFn>(platform::FindSymbol(lib, "DlgInitialize"));
        auto cmd = reinterpret_cast<DlgCommandFn>(platform::FindSymbol(lib, "DlgCommand"));
        auto msg = reinterpret_cast<DlgMessageFn>(platform::FindSymbol(lib, "DlgMessage"));
        QVERIFY(init && cmd && msg);
        QVERIFY(platform::FindSymbol(lib, "ComposePhasors") == nullptr);
        QVERIFY(platform::FindSymbol(lib,
                                     "_ZN5locus17ComputeLocusPointER11CalcRequestRKNS_"
                                     "11LocusInputsER13LocusSettingsiRKNS_8LocusEnvE") == nullptr);
        char name[kPluginNameSize];
        std::memset(name, 0x55, sizeof name);
        QCOMPARE(init(nullptr, name, &rec_.data), kKindLocus);
        QCOMPARE(QByteArray(name), QByteArray("Locus"));
        QCOMPARE(cmd(kCmdPhaseCheck), 0);  // no window
        QCOMPARE(cmd(kCmdWantsRecompute), 0);
        QCOMPARE(cmd(kCmdQueryWindow), 0);
        QCOMPARE(msg(kMsgDataChanged), 0);
        QCOMPARE(msg(1110), 1);
        QCOMPARE(cmd(kCmdShutdown), 1);
    }
};

QTEST_MAIN(LocusModuleTest)
#include "locus_module_test.moc"
