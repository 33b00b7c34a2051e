// Symbols of libElemConf.so that the viewer uses; everything else stays hidden.
#pragma once

#define ELEMCONF_EXPORT __attribute__((visibility("default")))
