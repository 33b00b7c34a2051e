/*
 * Holds the built-in catalogue of relay types and the lookups built on it. Each type has a padded
 * display name and a fixed row of parameter definitions whose used part ends at the first entry
 * named "\\". Per-variant offer lists choose which type codes an editor lists, using the variant
 * that ReadUtilityVariantFromRegistry reads. MakeNewRelay fills a slot from a type's defaults, and
 * ClearRelaySlot empties it with type -1, the marker at which the print stops reading a
 * registration. The snap and range helpers check an entered parameter value against its definition
 * before it is stored.
 */
#include "ElemConf/core/RelayCatalog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Registry.h"

namespace elemconf {

// The registry key that holds both flags this library reads: Flag_SouName for the phase naming
// scheme and Flag_Denryoku for the utility variant.
const char* const kFlagKey =
    "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra";

namespace {

// Fills the parameter rows after a type's last used entry. Every type row in the table below lists
// its used parameters first and pads the rest with this entry. UsedParameterCount stops at its
// "\\" name, while MakeNewRelay still stores its default value into the matching slot value.
constexpr RelayParameter kUnused{"\\", 0, -1, -1, -1, -1};

// Display names are padded to 44 characters; the angle notes sit in column 16 and the model codes
// in column 21 or 23.
constexpr RelayCatalogue kCatalogue{{
    {0,
     "44S-1                                       ",
     {{"X1", 1, 0.3, 200, 0.1, 10},
      {"X2", 1, 0.3, 200, 0.1, 20},
      {"X3", 1, 1, 300, 1, 30},
      {"BL", 1, 5, 200, 1, 15},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 0
    {0,
     "44SOM-1                                     ",
     {{"ZE", 1, 5, 500, 1, 25},
      {"ZO", 1, 1, 200, 1, 5},
      {"Theta1", 2, 60, 75, 15, 75},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 1
    {0,
     "44SN                                        ",
     {{"ZR", 1, 5, 500, 1, 25},
      {"ZO", 1, 1, 200, 1, 5},
      {"Theta1", 2, 60, 75, 15, 75},
      {"Theta2", 2, 30, 45, 1, 30},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 2
    {0,
     "44SM-1                                      ",
     {{"SM", 1, 2, 300, 1, 30},
      {"Theta1", 2, 60, 75, 15, 75},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 3
    {0,
     "44SOM-2                                     ",
     {{"ZF", 1, 5, 500, 1, 25},
      {"ZB", 1, 1, 200, 1, 5},
      {"Theta1", 2, 60, 75, 15, 75},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 4
    {0,
     "44G-1                                       ",
     {{"X1", 1, 0.3, 200, 0.1, 10},
      {"X2", 1, 0.3, 200, 0.1, 20},
      {"X3", 1, 1, 300, 1, 30},
      {"BL", 1, 5, 200, 1, 15},
      {"Kor", 4, 0, 1000, 1, 0},
      {"Kol", 4, 0, 1000, 1, 0},
      {"Kor'", 4, 0, 1000, 1, 0},
      {"Kol'", 4, 0, 1000, 1, 0},
      kUnused,
      kUnused}},  // 5
    {0,
     "44GOM                                       ",
     {{"ZR", 1, 5, 500, 1, 25},
      {"ZO", 1, 1, 200, 1, 5},
      {"Theta1", 2, 60, 75, 15, 75},
      {"Kor", 4, 0, 1000, 1, 0},
      {"Kol", 4, 0, 1000, 1, 0},
      {"Kor'", 4, 0, 1000, 1, 0},
      {"Kol'", 4, 0, 1000, 1, 0},
      kUnused,
      kUnused,
      kUnused}},  // 6
    {0,
     "44GN                                        ",
     {{"ZR", 1, 5, 500, 1, 25},
      {"ZO", 1, 1, 200, 1, 5},
      {"Theta1", 2, 60, 75, 15, 75},
      {"Theta2", 2, 30, 45, 1, 30},
      {"Kor", 4, 0, 1000, 1, 0},
      {"Kol", 4, 0, 1000, 1, 0},
      {"Kor'", 4, 0, 1000, 1, 0},
      {"Kol'", 4, 0, 1000, 1, 0},
      kUnused,
      kUnused}},  // 7
    {0,
     "44S-2                                       ",
     {{"X1", 1, 0.1, 200, 0.1, 10},
      {"X2", 1, 0.1, 200, 0.1, 20},
      {"SM", 1, 0.5, 300, 0.1, 30},
      {"Theta1", 2, 60, 75, 15, 75},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 8
    {0,
     "44S-3                                       ",
     {{"X2", 1, 0.3, 200, 0.1, 20},
      {"X3", 1, 2, 300, 1, 30},
      {"BL", 1, 5, 200, 1, 15},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 9
    {0,
     "44G-2                                       ",
     {{"X2", 1, 0.3, 200, 0.1, 20},
      {"X3", 1, 2, 300, 1, 30},
      {"BL", 1, 5, 200, 1, 15},
      {"Kor", 4, 0, 1000, 1, 0},
      {"Kol", 4, 0, 1000, 1, 0},
      {"Kor'", 4, 0, 1000, 1, 0},
      {"Kol'", 4, 0, 1000, 1, 0},
      kUnused,
      kUnused,
      kUnused}},  // 10
    {0,
     "44OM                                        ",
     {{"DeltaZ", 1, 3, 30, 1, 3},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 11
    {0,
     "44SO                                        ",
     {{"ZF", 1, 2, 300, 1, 15},
      {"Theta1", 2, 60, 75, 15, 75},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 12
    {0,
     "50S                                         ",
     {{"ZF", 1, 0.5, 200, 0.1, 15},
      {"Theta1", 2, 60, 75, 15, 60},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 13
    {0,
     "44SMR                                       ",
     {{"R1", 1, 5, 50, 1, 15},
      {"R2", 1, 5, 50, 1, 15},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 14
    {0,
     "44OMR                                       ",
     {{"DeltaR", 1, 5, 50, 1, 5},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 15
    {0,
     "50G                                         ",
     {{"Io", 3, 10, 500, 1, 15},
      {"Theta1", 2, 0, 30, 1, 0},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 16
    {0,
     "67G-2                                       ",
     {{"Io", 3, 10, 500, 1, 15},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 17
    {0,
     "44SM-2                                      ",
     {{"X3", 1, 1, 300, 1, 30},
      {"BL", 1, 5, 200, 1, 15},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 18
    {0,
     "44GM                                        ",
     {{"X3", 1, 1, 300, 1, 30},
      {"BL", 1, 5, 200, 1, 15},
      {"Kor", 4, 0, 1000, 1, 0},
      {"Kol", 4, 0, 1000, 1, 0},
      {"Kor'", 4, 0, 1000, 1, 0},
      {"Kol'", 4, 0, 1000, 1, 0},
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 19
    {0,
     "67G-1                                       ",
     {{"Io", 3, 10, 500, 1, 15},
      {"Theta1", 2, 0, 30, 1, 0},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 20
    {0,
     "27S-1                                       ",
     {{"Vs", 5, 30, 100, 1, 60},
      {"Zs", 1, 0, 20, 0.01, 10},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 21
    {0,
     "27G-1                                       ",
     {{"Vs", 5, 20, 60, 1, 20},
      {"Zs", 1, 0, 20, 0.01, 10},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 22
    {0,
     "44S-1          30deg.                       ",
     {{"Zs-1", 1, 0.25, 25, 0.01, 2},
      {"Zs-2", 1, 0.25, 25, 0.01, 4},
      {"Zs-3", 1, 1, 50, 0.01, 6},
      {"RR,RL", 1, 2, 20, 0.01, 2},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 23
    {0,
     "44S-2          15deg.                       ",
     {{"Zs-1", 1, 0.25, 25, 0.01, 2},
      {"Zs-2", 1, 0.25, 25, 0.01, 4},
      {"Zs-3", 1, 1, 50, 0.01, 6},
      {"RR,RL", 1, 2, 20, 0.01, 2},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 24
    {0,
     "44G-1                                       ",
     {{"Zs-1", 1, 0.25, 25, 0.01, 4},
      {"Zs-2", 1, 0.25, 25, 0.01, 8},
      {"Zs-3", 1, 1, 50, 0.01, 12},
      {"RR,RL", 1, 2, 20, 0.01, 4},
      {"K1", 4, 0, 100, 1, 0},
      {"K2", 4, 0, 100, 1, 0},
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 25
    {0,
     "27S-2               TOSHIBA FYV2L-33B2      ",
     {{"Vs", 5, 60, 100, 5, 60},
      {"Zs", 1, 0, 20, 0.01, 10},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 26
    {0,
     "27G-2               TOSHIBA FYV1L-33B2      ",
     {{"Vs", 5, 20, 60, 5, 20},
      {"Zs", 1, 0, 20, 0.01, 10},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 27
    {0,
     "44S-3               TOSHIBA FXS2L-3AA5      ",
     {{"Zs-1", 1, 0.1, 20, 0.01, 2},
      {"Zs-2", 1, 0.1, 40, 0.01, 4},
      {"Zs-su", 1, 3, 50, 0.01, 6},
      {"Zs-om-f", 1, 3, 50, 0.01, 6},
      {"Zs-om-b", 1, 0.5, 3, 0.01, 1},
      {"Zsx-1", 1, 1, 3, 0.01, 1},
      {"RR", 1, 4, 12, 0.01, 4},
      {"RL", 1, 0.5, 5, 0.01, 1},
      kUnused,
      kUnused}},  // 28
    {0,
     "44G-2               TOSHIBA FXG1L-39A5B     ",
     {{"Zs-1", 1, 0.5, 20, 0.01, 2},
      {"Zs-2", 1, 1, 40, 0.01, 4},
      {"Zs-su", 1, 3, 50, 0.01, 6},
      {"Zsx-1", 1, 1, 3, 0.01, 1},
      {"RR", 1, 4, 12, 0.01, 4},
      {"RL", 1, 0.5, 5, 0.01, 1},
      {"K1", 4, 0, 100, 1, 0},
      {"K2", 4, 0, 100, 1, 0},
      kUnused,
      kUnused}},  // 29
    {0,
     "44SI-1                                      ",
     {{"Zs", 1, 1, 50, 0.01, 20},
      {"Zs-sir", 1, 2, 20, 0.01, 4},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 30
    {0,
     "44SO-1                                      ",
     {{"Zs-f", 1, 1, 50, 0.01, 20},
      {"Zs-b", 1, 0, 5, 0.01, 2},
      {"Zs-sol", 1, 0, 20, 0.01, 4},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 31
    {0,
     "64GPhi-1                                    ",
     {{"V", 5, 30, 50, 1, 30},
      {"Zp", 1, 0, 10, 0.01, 0},
      {"Zq", 1, 0, 10, 0.01, 0},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 32
    {0,
     "44SB,44OMB-1   75deg.                       ",
     {{"Zs-1", 1, 0.1, 25, 0.01, 2},
      {"Zs-2", 1, 0.1, 25, 0.01, 4},
      {"Zs-3", 1, 0.5, 50, 0.01, 6},
      {"RR,RL", 1, 0.5, 20, 0.01, 2},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 33
    {0,
     "44SB,44OMB-2   60deg.                       ",
     {{"Zs-1", 1, 0.1, 25, 0.01, 2},
      {"Zs-2", 1, 0.1, 25, 0.01, 4},
      {"Zs-3", 1, 0.5, 50, 0.01, 6},
      {"RR,RL", 1, 0.5, 20, 0.01, 2},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 34
    {0,
     "44SI-2              HITACHI UHY-5E1         ",
     {{"Zs", 1, 0.5, 50, 0.01, 20},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 35
    {0,
     "44SO-2              HITACHI UHY-3E1         ",
     {{"Zs-f", 1, 6, 30, 0.01, 20},
      {"Zs-b", 1, 0, 5, 0.01, 1},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 36
    {0,
     "64GPhi-2            HITACHI UV03-UT21-3E2   ",
     {{"V", 5, 30, 45, 5, 30},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 37
    {0,
     "44SB,44OMB-3        HITACHI UHX2-3G2+UHY-2E1",
     {{"Zs-1", 1, 0.5, 25, 0.01, 2},
      {"Zs-2", 1, 0.5, 25, 0.01, 4},
      {"Zs-3", 1, 3, 50, 0.01, 6},
      {"B", 1, 0, 3, 0.01, 1},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 38
    {0,
     "50S-1               HITACHI UHV3-G2         ",
     {{"Zs", 1, 3, 50, 0.01, 6},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 39
    {0,
     "56-1                TOSHIBA FXA5L-12A2      ",
     {{"Xf", 1, 5, 25, 0.01, 6},
      {"Xb", 1, 1, 5, 0.01, 1},
      {"R1", 1, 3, 15, 0.01, 4},
      {"R2", 1, 1, 5, 0.01, 2},
      {"R3", 1, 1, 5, 0.01, 2},
      {"R4", 1, 3, 15, 0.01, 4},
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 40
    {0,
     "50S-2          60deg. HITACHI               ",
     {{"Zs", 1, 1, 50, 0.01, 6},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 41
    {0,
     "50S-3          75deg. HITACHI               ",
     {{"Zs", 1, 1, 50, 0.01, 6},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 42
    {0,
     "44S,44R-1                                   ",
     {{"Zs-1", 1, 0.1, 25, 0.01, 2},
      {"Zs-2", 1, 0.1, 25, 0.01, 4},
      {"Zs-d", 1, 0.5, 50, 0.01, 10},
      {"Zs-rf", 1, 1, 10, 0.01, 4},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 43
    {0,
     "44S-4               HITACHI SHX3-4K2        ",
     {{"Zs-1", 1, 0.1, 10, 0.01, 2},
      {"Zs-2", 1, 0.1, 20, 0.01, 4},
      {"Zs-d", 1, 3, 50, 0.01, 6},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 44
    {0,
     "67G-1               HITACHI UHG-B2          ",
     {{"DG", 3, 0.1, 1, 0.01, 0.1},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 45
    {0,
     "50S-4               TOSHIBA CYD4D           ",
     {{"Zs", 1, 3, 30, 0.01, 6},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 46
    {0,
     "44S-5               TOSHIBA CXS3D           ",
     {{"Zs-1", 1, 0.1, 10, 0.01, 2},
      {"Zs-2", 1, 0.1, 20, 0.01, 4},
      {"Zs-d", 1, 2, 50, 0.01, 6},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 47
    {0,
     "67G-2               TOSHIBA CYG5D-BS1       ",
     {{"DG", 3, 0.1, 1, 0.01, 0.1},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 48
    {0,
     "44S                                         ",
     {{"44SX1B", 1, 0.1, 25, 0.01, 2},
      {"44SX2B", 1, 0.1, 25, 0.01, 4},
      {"44SDB", 1, 0.1, 50, 0.1, 6},
      {"44OMB", 1, 0.5, 5, 0.1, 1},
      {"44SRB", 1, 2, 20, 0.1, 2},
      {"44OMRB", 1, 0.5, 5, 0.1, 1},
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 49
    {0,
     "51PhiB                                      ",
     {{"51PhiB", 3, 1, 10, 0.1, 1},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 50
    {0,
     "64VB                                        ",
     {{"64VB", 5, 20, 30, 1, 20},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 51
    {0,
     "67GB                                        ",
     {{"Io", 3, 0.1, 2, 0.01, 0.1},
      {"Theta", 2, 0, 30, 1, 10},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 52
    {0,
     "67GAB                                       ",
     {{"Io", 3, 0.1, 2, 0.01, 0.1},
      {"T", 6, 0.1, 10, 0.1, 0.1},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 53
    {0,
     "51DB                                        ",
     {{"LOC", 3, 0.7, 0.7, 0.1, 0.7},
      {"DeltaI", 3, 0.7, 0.7, 0.1, 0.7},
      {"HOC", 3, 10, 10, 1, 10},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 54
    {0,
     "51DBF                                       ",
     {{"LOC", 3, 0.7, 0.7, 0.1, 0.7},
      {"DeltaI", 3, 0.7, 0.7, 0.1, 0.7},
      {"HOC", 3, 10, 10, 1, 10},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 55
    {0,
     "64VBF                                       ",
     {{"64VBF", 5, 20, 20, 1, 20},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 56
    {0,
     "50S-5          60deg. TOSHIBA               ",
     {{"Zs", 1, 1, 50, 0.01, 6},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 57
    {0,
     "50S-6          75deg. TOSHIBA               ",
     {{"Zs", 1, 1, 50, 0.01, 6},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 58
    {0,
     "44S-1                                       ",
     {{"44SD", 1, 0.01, 300, 0.01, 17},
      {"Theta", 2, 60, 75, 15, 60},
      {"SX1", 1, 0.01, 300, 0.01, 4.5},
      {"SX2", 1, 0.01, 300, 0.01, 6.6},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 59
    {0,
     "44S-2                                       ",
     {{"44SD", 1, 0.01, 300, 0.01, 20},
      {"Theta1", 2, 60, 75, 15, 60},
      {"SX2", 1, 0.01, 300, 0.01, 16},
      {"SX1", 1, 0.01, 300, 0.01, 12},
      {"SX0", 1, 0.01, 300, 0.01, 5},
      {"-R", 1, 0.01, 300, 0.01, 5},
      {"R", 1, 0.01, 300, 0.01, 15},
      {"Theta2", 2, 60, 75, 15, 60},
      kUnused,
      kUnused}},  // 60
    {0,
     "44G-1                                       ",
     {{"44GD", 1, 0.01, 300, 0.01, 17},
      {"Theta", 2, 60, 75, 15, 60},
      {"GX1", 1, 0.01, 300, 0.01, 4.5},
      {"GX2", 1, 0.01, 300, 0.01, 6.6},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 61
    {0,
     "44G-2                                       ",
     {{"44GD", 1, 0.01, 300, 0.01, 20},
      {"Theta1", 2, 60, 75, 15, 60},
      {"GX2", 1, 0.01, 300, 0.01, 16},
      {"GX1", 1, 0.01, 300, 0.01, 12},
      {"GX0", 1, 0.01, 300, 0.01, 5},
      {"-R", 1, 0.01, 300, 0.01, 5},
      {"R", 1, 0.01, 300, 0.01, 15},
      {"Theta2", 2, 60, 75, 15, 60},
      kUnused,
      kUnused}},  // 62
    {0,
     "44SI                                        ",
     {{"44SD", 1, 0.01, 300, 0.01, 17},
      {"Theta", 2, 60, 75, 15, 60},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 63
    {0,
     "44SO                                        ",
     {{"F", 1, 0.01, 300, 0.01, 17},
      {"B", 1, 0.01, 300, 0.01, 17},
      {"Theta", 2, 60, 75, 15, 60},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 64
    {0,
     "44OM                                        ",
     {{"B", 1, 0.01, 300, 0.01, 17},
      {"F", 1, 0.01, 300, 0.01, 17},
      {"Theta", 2, 60, 75, 15, 60},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 65
    {0,
     "50S                                         ",
     {{"50SD", 1, 0.01, 300, 0.01, 17},
      {"Theta", 2, 60, 75, 15, 60},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 66
    {0,
     "BLINDER                                     ",
     {{"DeltaR", 1, 0, 300, 0.01, 20},
      {"Theta", 2, 0, 90, 1, 60},
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused,
      kUnused}},  // 67
}};

// Type codes offered for variant 0 and for every variant without a list of its own: 0 to 20 in
// order. Each list ends with a {-1, false} entry that OfferCount leaves out.
constexpr OfferEntry kList0[] = {
    {0, true},  {1, true},  {2, true},  {3, true},  {4, true},  {5, true},  {6, true},  {7, true},
    {8, true},  {9, true},  {10, true}, {11, true}, {12, true}, {13, true}, {14, true}, {15, true},
    {16, true}, {17, true}, {18, true}, {19, true}, {20, true}, {-1, false}};
// Variant 2: all of 21 to 48 plus 57 and 58, 30 entries in the order written here rather than by
// code. For example, 42 and 58 follow 33, and 34 comes after 43.
constexpr OfferEntry kList2[] = {
    {21, true}, {22, true}, {23, true}, {24, true}, {25, true}, {26, true}, {27, true}, {28, true},
    {29, true}, {30, true}, {31, true}, {32, true}, {33, true}, {42, true}, {58, true}, {35, true},
    {36, true}, {37, true}, {38, true}, {39, true}, {40, true}, {41, true}, {57, true}, {43, true},
    {34, true}, {44, true}, {45, true}, {46, true}, {47, true}, {48, true}, {-1, false}};
// Variant 4: types 49 to 56, eight entries.
constexpr OfferEntry kList4[] = {{49, true}, {50, true}, {51, true}, {52, true}, {53, true},
                                 {54, true}, {55, true}, {56, true}, {-1, false}};
// Variant 7: types 59 to 67, nine entries.
constexpr OfferEntry kList7[] = {{59, true}, {60, true}, {61, true}, {62, true}, {63, true},
                                 {64, true}, {65, true}, {66, true}, {67, true}, {-1, false}};

// Relay drawing colours, each component either 0 or 191. RelayColour returns white {255, 255, 255}
// for an index outside the table.
constexpr Rgb kColours[kRelayColourCount] = {
    {0, 0, 0}, {191, 0, 0}, {0, 191, 0}, {191, 191, 0}, {0, 0, 191}, {191, 0, 191}, {0, 191, 191}};
// Names in the same order as kColours, so index 1 is {191, 0, 0} and is named "Red".
constexpr const char* kColourNames[kRelayColourCount] = {"Black", "Red",    "Green", "Yellow",
                                                         "Blue",  "Purple", "Cyan"};

}  // namespace

const RelayCatalogue& BuiltInCatalogue() { return kCatalogue; }

// The type code is the catalogue position, matching the trailing comments 0, 1, 2 and so on in the
// table, so no search is done. A negative code, or kRelayTypeCount or more, gives null. Display
// names repeat (types 0 and 59 both read 44S-1), so only the code tells such types apart.
const RelayType* FindRelayType(const RelayCatalogue& cat, int t) {
    if (t < 0 || t >= kRelayTypeCount) return nullptr;
    return &cat[static_cast<size_t>(t)];
}

// Counts the leading parameters up to the first name that begins with '\\', at most
// kRelayParamCount. Type 1 lists ZE, ZO and Theta1 and so gives 3; type 11 gives 1.
int UsedParameterCount(const RelayType& type) {
    int n = 0;
    while (n < kRelayParamCount && type.params[n].name[0] != '\\') ++n;
    return n;
}

// Only the used parameters are searched. Each stored name is read to at most 8 bytes with strnlen,
// so a name that fills 8 bytes without a terminator still compares. Returns the first match, or -1
// when none matches, including for empty text.
int ParameterIndex(const RelayType& type, std::string_view name) {
    const int n = UsedParameterCount(type);
    for (int i = 0; i < n; ++i) {
        if (name == std::string_view(type.params[i].name, strnlen(type.params[i].name, 8)))
            return i;
    }
    return -1;
}

// A known type gives its display name with the padding kept; type 11 is "44OM" followed by 40
// spaces. An unknown code gives a text with the number, such as "(unknown relay type 70)", which
// fits easily in the 48-byte buffer.
std::string RelayTypeName(const RelayCatalogue& cat, int t) {
    const RelayType* type = FindRelayType(cat, t);
    if (!type) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "(unknown relay type %d)", t);
        return buf;
    }
    // strnlen bounds the read by the name array's size, so a padded name that fills the whole
    // array is returned without reading past it.
    return std::string(type->name, strnlen(type->name, sizeof type->name));
}

// Strips spaces from both ends, but not tabs; an all-space name becomes empty.
std::string TrimmedName(std::string_view name) {
    size_t b = 0, e = name.size();
    while (b < e && name[b] == ' ') ++b;
    while (e > b && name[e - 1] == ' ') --e;
    return std::string(name.substr(b, e - b));
}

// Rewrites a type's name in place as its trimmed form, working on whatever RelayType the caller
// passes.
void TrimNameInPlace(RelayType& type) {
    const std::string t =
        TrimmedName(std::string_view(type.name, strnlen(type.name, sizeof type.name)));
    // The array is zeroed first and at most its size minus one bytes are copied, so the result
    // always ends with a terminator. "44OM" followed by 40 spaces becomes "44OM" followed by
    // zeros.
    std::memset(type.name, 0, sizeof type.name);
    std::memcpy(type.name, t.data(), std::min(t.size(), sizeof type.name - 1));
}

// Screen unit texts for codes 0..7. Codes 6 and 7 show nothing, and code 5 is "V" without the
// trailing space the print uses; codes outside the range give empty text.
const char* UnitText(int code) {
    static constexpr const char* kTexts[] = {"  ", "ohm", "deg.", "A ", "% ", "V", "", ""};
    return code >= 0 && code < 8 ? kTexts[code] : "";
}

// Print unit texts, the same as UnitText except that code 5 is "V " and code 6 is "S".
// RelayParameterLine places them with %2s, so "ohm" and "deg." overflow the two characters.
const char* PrintUnitText(int code) {
    static constexpr const char* kTexts[] = {"  ", "ohm", "deg.", "A ", "% ", "V ", "S", ""};
    return code >= 0 && code < 8 ? kTexts[code] : "";
}

Rgb RelayColour(int index) {
    // Type 53's parameter T, for example, uses unit 6, which shows nothing on screen but prints as
    // "S".
    if (index < 0 || index >= kRelayColourCount) return {255, 255, 255};
    return kColours[index];
}

const char* RelayColourName(int index) {
    return index >= 0 && index < kRelayColourCount ? kColourNames[index] : "";
}

// Variants 2, 4 and 7 have their own lists. Every other variant gets list 0, including 1, 3, 5, 6
// and 8 to 11, which ParseUtilityVariant also accepts.
std::span<const OfferEntry> OfferList(int variant) {
    switch (variant) {
        case 2: return kList2;
        case 4: return kList4;
        case 7: return kList7;
        default: return kList0;
    }
}

// The list size minus the closing {-1, false} entry: 21 for variant 0, 30 for variant 2, 8 for
// variant 4 and 9 for variant 7.
int OfferCount(int variant) { return static_cast<int>(OfferList(variant).size()) - 1; }

// Only the first byte is read as a digit, so "7" and "7a" give 7 while "12" gives 1. Empty text or
// a value outside 0..11 gives 0.
int ParseUtilityVariant(std::string_view value) {
    if (value.empty()) return 0;
    const int v = static_cast<unsigned char>(value[0]) - '0';
    return v >= 0 && v <= 11 ? v : 0;
}

// A failed registry query gives variant 0, the same result as an unparsable flag.
int ReadUtilityVariantFromRegistry() {
    std::string text;
    if (!platform::RegQueryStringBounded(kFlagKey, "Flag_Denryoku", 10, text)) return 0;
    return ParseUtilityVariant(text);
}

// Fills a slot for type t: the type code, the type's default colour, and the default value of
// every parameter row, filler rows included. An unknown t returns false and leaves the slot
// untouched.
bool MakeNewRelay(const RelayCatalogue& cat, int t, RelayElementRecord& slot) {
    const RelayType* type = FindRelayType(cat, t);
    if (!type) return false;
    // The code is stored in 8 signed bits; the table's codes 0 to 67 fit.
    slot.type = static_cast<int8_t>(t);
    slot.color = static_cast<uint8_t>(type->defaultColour);
    for (int i = 0; i < kRelayParamCount; ++i)
        StoreF64(&slot.value[i], type->params[i].defaultValue);
    return true;
}

// Type -1 marks the slot as empty. The print stops counting a registration's relays at the first
// such slot, so any filled slots after it are not printed.
void ClearRelaySlot(RelayElementRecord& slot) {
    slot.type = -1;
    slot.color = 0;
    for (int i = 0; i < kRelayParamCount; ++i) StoreF64(&slot.value[i], 0.0);
}

// Rounds down to a multiple of step unless v lies within 5% of a step below the next multiple. At
// step 0.1, 0.37 gives 3.75, so 3 steps, about 0.3; 0.398 gives 4.03, so 4 steps, 0.4. A step of
// zero, below zero or NaN returns v unchanged.
double SnapForCheck(double v, double step) {
    if (!(step > 0)) return v;
    return std::trunc(v / step + 0.05) * step;
}

// Rounds half up to the nearest multiple for positive v: at step 0.1, 0.37 gives trunc(4.2) = 4
// steps, 0.4. trunc goes toward zero, so -0.37 gives trunc(-3.2) = -3 steps, about -0.3. A step
// that is not positive returns v unchanged.
double SnapForStore(double v, double step) {
    if (!(step > 0)) return v;
    return std::trunc(v / step + 0.5) * step;
}

// NaN counts as Below, so it can never pass. Example: step 0.1 and minimum 0.3 give tol 1e-10, so
// 3 x 0.1 = 0.30000000000000004 passes while 0.29 is Below. With no positive step, the bounds are
// compared exactly.
RangeResult CheckParameterRange(const RelayParameter& p, double snapped) {
    if (std::isnan(snapped)) return RangeResult::Below;
    // Tolerance of a billionth of a step: far below any real setting difference, far above the
    // rounding of a product like 7 x 0.1.
    const double tol = p.step > 0 ? p.step * 1e-9 : 0.0;
    // Below is tested first, so if a definition's minimum exceeds its maximum, a value under both
    // bounds still reports Below.
    if (snapped < p.minimum - tol) return RangeResult::Below;
    if (snapped > p.maximum + tol) return RangeResult::Above;
    return RangeResult::Inside;
}

}  // namespace elemconf
