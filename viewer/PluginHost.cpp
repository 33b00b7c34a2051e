#include "viewer/PluginHost.h"

namespace PluginHost {
void SetDiscovered(std::vector<PluginSlot> discovered) { (void)discovered; }
void FillHostData() {}
void OnFrameCreated(QWidget* frame, QMenu* analyzeMenu) {
  (void)frame;
  (void)analyzeMenu;
}
bool IsPluginCommand(int id) {
  (void)id;
  return false;
}
void RunPluginCommand(int id) { (void)id; }
bool IsPluginCommandEnabled(int id) {
  (void)id;
  return false;
}
void NotifyCursorMoved() {}
bool OnPluginClosed(uintptr_t wParam) {
  (void)wParam;
  return false;
}
void CloseResultWindows() {}
void Shutdown() {}
int Count() { return 0; }
}  // namespace PluginHost
