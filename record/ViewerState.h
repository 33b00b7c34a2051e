// The in-memory state blocks of the open record: display state (Disp), options and feature flags
// (Setting) and the locus plug-in's settings (k_para). The plug-in interface includes this header
// to describe the pointers it hands over.
//
// Their field order is ours; what is fixed is the element size of every field the parameter block
// names (see Parameter.h).
#pragma once

#include <cstdint>

#include "common/OscLayout.h"

constexpr int kSouDatEntries = 12;  // Va Vb Vc V0 Ia Ib Ic I0 I'0 I'a I'b I'c
constexpr int kSetNameSize = 36;    // phase-set name fields
constexpr int kSelectedSets = 3;    // voltage, main-feeder current, other-feeder current
constexpr int kViewBlockSize = 1472;
constexpr int kModemIniSize = 64;
constexpr int kFlagTextSize = 32;
constexpr uint16_t kNoChannel16 = 0xFFFF;  // phase tables: no channel / pair incomplete

// Entry positions inside one SouDat set.
enum SouDatEntry : int {
    kSouVa = 0,
    kSouVb = 1,
    kSouVc = 2,
    kSouV0 = 3,
    kSouIa = 4,
    kSouIb = 5,
    kSouIc = 6,
    kSouI0 = 7,
    kSouI0Other = 8,
    kSouIaOther = 9,
    kSouIbOther = 10,
    kSouIcOther = 11,
};

// Display state of the open record (instance Disp). Keys of the parameter block are
// "Disp." + field name; the last six fields and the three phase tables have no key.
struct ViewerState {
    int32_t Time;               // first sample at the left edge of the waveform pane
    int32_t NewLine[kCursors];  // cursor positions on the common time axis
    int32_t Active;             // current cursor 0-8
    int32_t ZOOM;               // mouse mode of the waveform pane
    double X_Width;             // time-axis scale, 1.0 standard
    double Y_Width;             // amplitude scale, 0.2 standard
    int32_t KisekiFirst;        // 1 = locus plug-in recomputes before drawing
    int32_t SpectorFirst;       // 1 = spectrum plug-in recomputes
    int32_t JikoFirst;          // 1 = search the fault time after the record is shown
    int32_t TimeMode;           // 0 from the first sample, 1 from cursor 0
    int32_t RelayDisp;          // 1 = show relay operating times
    int32_t Kijun_ch;           // reference channel for phase angles
    int32_t Kijun_ch2;          // reference slot 0-7 within the selected sets
    int32_t SouDat[kPhaseSets][kSouDatEntries];  // channel numbers per phase set, -1 = none
    int32_t SouIndex[kSelectedSets];  // selected voltage / main current / other current set
    char SouNameV[kPhaseSets][kSetNameSize];
    char SouNameI1[kPhaseSets][kSetNameSize];
    char SouNameI2[kPhaseSets][kSetNameSize];
    uint16_t ZeroSeqChannelTable[kPhaseSets][2];   // [set][side 0 voltage, 1 current]
    uint16_t LinePairTables[2][kPhaseSets][2][3];  // [first/second][set][side][pair ab, bc, ca]
    int32_t Select[kStoredChannels];               // 1 = channel selected
    int32_t Selected;
    int32_t FileExist;                  // 1 once a record is loaded or built
    int32_t Start;                      // first sample of the common time axis
    int32_t End;                        // last sample of the common time axis
    uint16_t SrcLine[kAnalogChannels];  // analog channels' Line as loaded
    int32_t CursorOnOff[kCursors];      // 1 = cursor hidden
    int32_t GridColor;
    int32_t GridKind;
    double GridPosition;
    int32_t GridCenterLine;
    int32_t JikoAdjust;
    int32_t DcChannelsShown;  // 32 or 30
};

// Options and feature flags of the installation plus two run-time values (instance Setting).
// Keyed fields: "Setting." + field name. Fields named Flag_... hold the registry value of that name.
struct ViewerSettings {
    int32_t PrnMode;      // hard-copy mode
    int32_t IsouMode;     // 0 lead, 1 lag
    int32_t JikoTime;     // 1 = every open sets Disp.JikoFirst
    int32_t SecondCycle;  // 0 msec, 1 cycle
    int32_t Disp_mA;      // currents in mA (honoured only with Flag_Disp_mA 1); no key
    uint8_t FD_DRIVE;
    uint8_t HD_DRIVE;
    uint8_t MO_DRIVE;
    uint8_t Com_No;
    int32_t ModemMode;
    char ModemIni1[kModemIniSize];
    char ModemIni2[kModemIniSize];
    uint8_t AutoTrans;
    int32_t nAnalysis;  // plug-ins loaded at start-up; never taken from a file
    int32_t bModified;  // 1 = the record may be saved / ask on close
    int32_t Flag_Denryoku;
    int32_t Flag_SouName;
    int32_t Flag_Fl;
    int32_t Flag_KisekiPlus;
    int32_t HenseiType;     // 0 primary, 1 secondary FR, 2 secondary RY
    int32_t Flag_Language;  // 0 Japanese, 1 English
    int32_t Flag_Relay;
    int32_t Flag_DataDump;
    double Flag_A_Ham_Limit;
    double Flag_V_Ham_Limit;
    int32_t Flag_ViewAll;
    int32_t Flag_No_SojyunSet;
    int32_t Flag_No_JikoSuitei;
    int32_t Flag_Vesktoku;
    int32_t Flag_Grid_Y_Enable;
    int32_t Flag_Grid_X_Enable;
    int32_t Flag_Ondra_Adjust;
    int32_t Flag_Kouseichi;
    int32_t Flag_StampVersion;
    char Flag_Stamp[kFlagTextSize];
    char Flag_Company[kFlagTextSize];
    char Flag_Print_JikoTime[kFlagTextSize];
    char Flag_Print_MinVoltage[kFlagTextSize];
    int32_t Flag_UseNewHardCopy;
    int32_t Flag_No_Harmonics;
    int32_t Flag_CTHosei;
    int32_t Flag_Ondra_Comtrade;
    int32_t Flag_PrintSetup;
    int32_t Flag_Disp_mA;
    int32_t Flag_PrintPSNumeric;
    int8_t Vn_ch[2][4];  // channels of the difference-voltage window
    int32_t Flag_DiffVolt;
    double Flag_TimeOfRefVal;
    int32_t Flag_FL2;
    int32_t LineConstCount;  // line-constant records loaded; no key
    int32_t Flag_PF;
};

// The locus plug-in's saved settings (instance k_para); keys "k_para." + field name.
struct LocusSettings {
    double StartTime;
    double EndTime;
    double ScaleO;
    double ScaleV;
    double ScaleI;
    double ScaleT;
    int32_t Step;
    int32_t Kiseki_YouSou;
    int32_t Keisan;
    int32_t TTime;
    double TStep;
    int32_t TDist;
    int32_t TRelay;
    int32_t VectPos;
    int32_t VectSample;
    int32_t KdispValid;  // 1 when Kdisp came from a loaded file; no key
    int32_t Kdisp;       // locus plane 1-7, -1 = not set
};
