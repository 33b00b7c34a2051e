// The built Plg_Locus.so loaded with dlopen: only its three entry points are visible; it
// initialises as the locus kind with its menu text and answers the locus codes without a window.
#include <QApplication>
#include <QtTest/QtTest>

#include <clocale>
#include <cstring>

#include "platform/DynLib.h"
#include "plugin/HostDataFill.h"
#include "tests/plugin/SineRecord.h"
#include "tests/support/PluginProbe.h"

class LocusModuleTest : public QObject {
    Q_OBJECT

    testrec::OwnStore rec_;

private slots:
    void exportsKindAndCodes() {
        std::setlocale(LC_NUMERIC, "C");
        const probe::Module m = probe::Load("Plg_Locus.so");
        QVERIFY2(m.ok(), m.error.c_str());
        const DlgInitializeFn init = m.init;
        const DlgCommandFn cmd = m.cmd;
        const DlgMessageFn msg = m.msg;
        QVERIFY(platform::FindSymbol(m.lib, "ComposePhasors") == nullptr);
        QVERIFY(platform::FindSymbol(m.lib,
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
