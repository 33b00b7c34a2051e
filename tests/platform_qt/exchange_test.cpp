// Clipboard blocks and data blocks sent to a local server by name.
#include "platform/qt/Clipboard.h"
#include "platform/qt/LocalMessage.h"

#include <QClipboard>
#include <QLocalSocket>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

#include <unistd.h>

#include <atomic>
#include <thread>

using namespace platform;

class ExchangeTest : public QObject {
    Q_OBJECT
private slots:
    // The format name maps to a lowercased MIME type with an "application/x-" prefix, and that
    // type is what appears on the Qt clipboard. Bytes and a text alternative are put together and
    // each is read back. Once plain text replaces them, the byte read fails.
    void clipboardBlockUnderItsMimeType() {
        QCOMPARE(ClipboardMimeType("OSCWAVEDATA2"), QStringLiteral("application/x-oscwavedata2"));
        std::vector<uint8_t> block(272);
        // i * 7 wraps modulo 256 in the cast, so the 272 bytes vary rather than repeat one value.
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
        QString text = QStringLiteral("Va\t1.0");
        QVERIFY(ClipboardPutBytes("OSCWAVEDATA2", block, &text));
        QVERIFY(ClipboardHasFormat("OSCWAVEDATA2"));
        QVERIFY(!ClipboardHasFormat("OTHER"));
        std::vector<uint8_t> back;
        QVERIFY(ClipboardGetBytes("OSCWAVEDATA2", back));
        QCOMPARE(back, block);
        QCOMPARE(ClipboardGetText(), text);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat("application/x-oscwavedata2"));

        // Putting plain text replaces the whole clipboard content, so the custom format is gone
        // afterwards.
        ClipboardPutText(QStringLiteral("only text"));
        QVERIFY(!ClipboardGetBytes("OSCWAVEDATA2", back));
        QCOMPARE(back, block);  // left as it was
        QCOMPARE(ClipboardGetText(), QStringLiteral("only text"));
    }

    void blocksReachTheServerAndItsAnswerComesBack() {
        // The process id in the name keeps concurrent runs from contending for one server name.
        const std::string name = "ondra-test-" + std::to_string(getpid());
        LocalMessageServer server;
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> got;
        server.SetHandler([&](uint32_t id, const std::vector<uint8_t>& data) {
            got.emplace_back(id, data);
            // The reply is the negated payload size, so each answer proves that the handler saw
            // that message's data: 3 bytes give -3, 300000 give -300000 and the empty block gives
            // 0.
            return static_cast<int32_t>(data.size()) * -1;
        });
        QSignalSpy spy(&server, &LocalMessageServer::MessageReceived);
        QVERIFY(server.Listen(name));
        QVERIFY(server.IsListening());

        // The period-251 pattern makes lost, repeated or reordered bytes in the large transfer
        // show up in the comparison.
        std::vector<uint8_t> big(300000);
        for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i % 251);
        std::atomic<int> done{0};
        bool ok1 = false, ok2 = false, ok3 = false;
        int32_t r1 = 0, r2 = 0, r3 = 0;
        // The client blocks, so it runs beside the server's event loop.
        std::thread client([&] {
            ok1 = SendLocalMessage(name, 7, {1, 2, 3}, 5000, &r1);
            ok2 = SendLocalMessage(name, 8, big, 5000, &r2);
            ok3 = SendLocalMessage(name, 9, {}, 5000, &r3);
            done = 1;
        });
        // QTRY polls while spinning the event loop, which lets the server accept and answer the
        // blocked client.
        QTRY_VERIFY_WITH_TIMEOUT(done.load() == 1, 10000);
        client.join();
        QVERIFY(ok1 && ok2 && ok3);
        QCOMPARE(r1, -3);
        QCOMPARE(r2, -300000);
        QCOMPARE(r3, 0);
        QCOMPARE(got.size(), size_t{3});
        QCOMPARE(got[0].first, 7u);
        QCOMPARE(got[0].second, (std::vector<uint8_t>{1, 2, 3}));
        QCOMPARE(got[1].second, big);
        // MessageReceived fires once per message, matching the three handler calls.
        QCOMPARE(spy.count(), 3);

        // A header announcing more than any sender writes drops that connection only.
        {
            QLocalSocket raw;
            raw.connectToServer(QString::fromStdString(name));
            QVERIFY(raw.waitForConnected(2000));
            // Only this eight-byte header is written and no body follows. The server closes the
            // socket itself, and the wait below observes that.
            const char header[8] = {1, 0, 0, 0, char(0xFF), char(0xFF), char(0xFF), char(0x7F)};
            raw.write(header, 8);
            raw.flush();
            QTRY_VERIFY_WITH_TIMEOUT(raw.state() == QLocalSocket::UnconnectedState, 5000);
        }
        // The dropped connection never reached the handler.
        QCOMPARE(got.size(), size_t{3});
        done = 0;
        // A fresh client after the bad one shows that the server still listens and answers.
        std::thread again1([&] {
            ok1 = SendLocalMessage(name, 10, {9}, 5000, &r1);
            done = 1;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load() == 1, 10000);
        again1.join();
        QVERIFY(ok1);
        QCOMPARE(got.back().first, 10u);

        server.Close();
        // After Close no server answers, so the send fails within its 200 ms timeout. No reply
        // pointer is passed.
        QVERIFY(!SendLocalMessage(name, 1, {1}, 200));
        // A second server can take the name again.
        LocalMessageServer again;
        // Listen succeeds again for the same name once the first server has closed.
        QVERIFY(again.Listen(name));
    }
};

QTEST_MAIN(ExchangeTest)
#include "exchange_test.moc"
