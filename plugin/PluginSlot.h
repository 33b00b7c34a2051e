// One loaded plug-in library with its three entry points (all three are present in a filled slot).
#pragma once

#include <string>

struct PluginSlot {
    std::string path;
    void* handle;
    void* fnCommand;
    void* fnInitialize;
    void* fnMessage;
};
