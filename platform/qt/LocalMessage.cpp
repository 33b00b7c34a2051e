#include "platform/qt/LocalMessage.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace platform {
bool SendLocalMessage(const std::string&, uint32_t, const std::vector<uint8_t>&, int, int32_t*) { return false; }
LocalMessageServer::LocalMessageServer(QObject* parent) : QObject(parent) {}
LocalMessageServer::~LocalMessageServer() = default;
bool LocalMessageServer::Listen(const std::string&) { return false; }
void LocalMessageServer::Close() {}
bool LocalMessageServer::IsListening() const { return false; }
void LocalMessageServer::OnNewConnection() {}
void LocalMessageServer::OnReadyRead(QLocalSocket*) {}
}  // namespace platform
