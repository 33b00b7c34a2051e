// Hosting of the analysis plug-ins inside the viewer: their menu, their calls and their windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QWidget;
class QMenu;

// One loaded plug-in library with its three entry points (all three are present in a filled slot).
struct PluginSlot {
  std::string path;
  void* handle;
  void* fnCommand;
  void* fnInitialize;
  void* fnMessage;
};

namespace PluginHost {
// Takes the slots that discovery filled, in discovery order.
void SetDiscovered(std::vector<PluginSlot> discovered);
// Fills the table of pointers and command ids handed to every plug-in; once, after the record
// store exists.
void FillHostData();
// Frame creation: initialises each plug-in, orders them, builds the analyze menu and tells each
// plug-in its command id.
void OnFrameCreated(QWidget* frame, QMenu* analyzeMenu);
// Menu command ids 1104..1123.
bool IsPluginCommand(int id);
void RunPluginCommand(int id);
bool IsPluginCommandEnabled(int id);
// After every cursor move.
void NotifyCursorMoved();
// A closed-window notice; false when wParam is not a plug-in's id.
bool OnPluginClosed(uintptr_t wParam);
// The frame's close-result-windows step.
void CloseResultWindows();
// Frame destruction.
void Shutdown();
int Count();
}  // namespace PluginHost
