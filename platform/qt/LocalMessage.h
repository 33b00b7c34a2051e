// Sending a data block to a server program by name (what WM_COPYDATA to a server window did): a
// QLocalSocket connection to the QLocalServer of that name carries one block
//   u32 id (little-endian), u32 length, length bytes
// and the server answers with an i32 result. Blocks are limited to kMaxLocalMessage bytes.
#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace platform {

inline constexpr uint32_t kMaxLocalMessage = 64u * 1024u * 1024u;

// Connects (retrying until the time-out, or for at most connectTimeoutMs when that is 0 or more:
// 0 tries once), sends, waits for the answer. False when no server answered; result (when given)
// is the server's answer.
bool SendLocalMessage(const std::string& serverName, uint32_t id, const std::vector<uint8_t>& data,
                      int timeoutMs = 3000, int32_t* result = nullptr, int connectTimeoutMs = -1);

class LocalMessageServer : public QObject {
    Q_OBJECT
public:
    // The handler's return value is the answer sent back (0 without a handler).
    using Handler = std::function<int32_t(uint32_t id, const std::vector<uint8_t>& data)>;

    explicit LocalMessageServer(QObject* parent = nullptr);
    ~LocalMessageServer() override;

    // Listens under name (removing a stale socket of that name first).
    bool Listen(const std::string& name);
    void Close();
    bool IsListening() const;
    void SetHandler(Handler handler) { handler_ = std::move(handler); }

signals:
    void MessageReceived(quint32 id, const QByteArray& data);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    QLocalServer* server_ = nullptr;
    std::map<QLocalSocket*, QByteArray> pending_;
    Handler handler_;
};

}  // namespace platform
