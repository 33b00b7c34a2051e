/*
 * Carries length-prefixed blocks between processes over named local sockets. SendLocalMessage
 * connects and writes the id, the length and the bytes, then blocks until the four-byte answer
 * arrives or the time runs out. LocalMessageServer keeps a receive buffer for each connected
 * socket. It cuts whole blocks out of that buffer as data arrives, answers each block with the
 * handler's result and then emits MessageReceived.
 */
#include "platform/qt/LocalMessage.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace platform {
namespace {

void PutU32(QByteArray& b, uint32_t v) {
    // The least significant byte goes first, so 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const char* p) {
    // The unsigned char casts keep bytes of 0x80 and above from sign-extending before the shift.
    return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}

int Remaining(const QElapsedTimer& t, int timeoutMs) {
    qint64 left = timeoutMs - t.elapsed();
    // Returns zero once the time is used up, never a negative number, so callers can test it
    // against 0.
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

bool SendLocalMessage(const std::string& serverName, uint32_t id, const std::vector<uint8_t>& data,
                      int timeoutMs, int32_t* result, int connectTimeoutMs) {
    if (data.size() > kMaxLocalMessage || serverName.empty()) return false;
    QElapsedTimer timer;
    timer.start();
    QLocalSocket socket;
    const QString name = QString::fromStdString(serverName);
    // A negative connect time-out means the whole time-out; otherwise the smaller of the two
    // limits the retries.
    const int connectLimit =
        connectTimeoutMs < 0 ? timeoutMs : std::min(connectTimeoutMs, timeoutMs);
    for (;;) {
        socket.connectToServer(name);
        // Each attempt waits at most 200 ms and at least 1 ms, so a server that starts later is
        // found on a retry.
        if (socket.waitForConnected(std::max(1, std::min(200, Remaining(timer, timeoutMs))))) break;
        socket.abort();
        // This is checked after the first attempt, so a connect limit of 0 still tries once.
        if (Remaining(timer, connectLimit) == 0) return false;
        QThread::msleep(20);
    }
    QByteArray block;
    block.reserve(static_cast<qsizetype>(8 + data.size()));
    PutU32(block, id);
    PutU32(block, static_cast<uint32_t>(data.size()));
    block.append(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    if (socket.write(block) != block.size()) return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(std::max(1, Remaining(timer, timeoutMs)))) return false;
    }
    while (socket.bytesAvailable() < 4) {
        if (Remaining(timer, timeoutMs) == 0) return false;
        if (!socket.waitForReadyRead(std::max(1, Remaining(timer, timeoutMs)))) return false;
    }
    QByteArray answer = socket.read(4);
    if (result != nullptr) *result = static_cast<int32_t>(GetU32(answer.constData()));
    socket.disconnectFromServer();
    return true;
}

LocalMessageServer::LocalMessageServer(QObject* parent) : QObject(parent) {}

LocalMessageServer::~LocalMessageServer() { Close(); }

bool LocalMessageServer::Listen(const std::string& name) {
    Close();
    server_ = new QLocalServer(this);
    const QString n = QString::fromStdString(name);
    QLocalServer::removeServer(n);
    if (!server_->listen(n)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &LocalMessageServer::OnNewConnection);
    return true;
}

void LocalMessageServer::Close() {
    for (auto& kv : pending_) {
        // Disconnecting from this first keeps the abort's disconnected signal from erasing entries
        // of pending_ while the loop walks it.
        kv.first->disconnect(this);
        kv.first->abort();
        kv.first->deleteLater();
    }
    pending_.clear();
    if (server_ != nullptr) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
}

bool LocalMessageServer::IsListening() const {
    return server_ != nullptr && server_->isListening();
}

void LocalMessageServer::OnNewConnection() {
    // Takes every queued connection; the loop stops at null or once the server is gone.
    while (QLocalSocket* s = server_ ? server_->nextPendingConnection() : nullptr) {
        pending_[s] = QByteArray();
        connect(s, &QLocalSocket::readyRead, this, [this, s] { OnReadyRead(s); });
        connect(s, &QLocalSocket::disconnected, this, [this, s] {
            pending_.erase(s);
            s->deleteLater();
        });
        // Bytes that are already waiting are handled at once, not left for a later readyRead.
        if (s->bytesAvailable() > 0) OnReadyRead(s);
    }
}

void LocalMessageServer::OnReadyRead(QLocalSocket* s) {
    auto it = pending_.find(s);
    if (it == pending_.end()) return;
    QByteArray& buf = it->second;
    buf.append(s->readAll());
    // Each pass handles one block of 8 header bytes plus len. A partial block waits in buf for
    // more data: a block with 10 data bytes needs 18 bytes buffered.
    while (buf.size() >= 8) {
        uint32_t id = GetU32(buf.constData());
        uint32_t len = GetU32(buf.constData() + 4);
        if (len > kMaxLocalMessage) {
            // A length no sender of ours writes: drop the connection.
            pending_.erase(it);
            s->disconnect(this);
            s->abort();
            s->deleteLater();
            return;
        }
        // The sum is taken in 64 bits, so 8 + len cannot overflow.
        if (static_cast<uint64_t>(buf.size()) < 8u + len) return;
        std::vector<uint8_t> data(reinterpret_cast<const uint8_t*>(buf.constData()) + 8,
                                  reinterpret_cast<const uint8_t*>(buf.constData()) + 8 + len);
        QByteArray copy = buf.mid(8, len);
        buf.remove(0, static_cast<qsizetype>(8 + len));
        // The reply goes out before MessageReceived is emitted; without a handler the sender gets
        // 0.
        int32_t answer = handler_ ? handler_(id, data) : 0;
        QByteArray reply;
        PutU32(reply, static_cast<uint32_t>(answer));
        s->write(reply);
        s->flush();
        emit MessageReceived(id, copy);
        // The handler or a slot may have closed the server.
        if (pending_.find(s) == pending_.end()) return;
    }
}

}  // namespace platform
