// The screen printer: a hard copy of a window, with its visible frame bounds, printed in a print
// job of its own (the hard copy the setting "Flag_UseNewHardCopy" chooses).
#pragma once

#include <QImage>

#include <cstdint>

class QWidget;

class CPrnScreen {
public:
    // Printer modes: 2 asks with the print dialog (no page range, no selection, no print to
    // file), 1 takes the system's default printer, any other the printer chosen with Print Setup
    // when "Flag_PrintSetup" is 1 and it still exists, else the system's default printer.
    static constexpr int kModeSuite = 0;
    static constexpr int kModeDefault = 1;
    static constexpr int kModeDialog = 2;

    // Captures the window and prints it. docName null means the window's caption; colourKey -1
    // keeps the colours, any other value reduces the picture to greys with that colour as white.
    // True when a page was printed.
    bool Print(QWidget* window, const char* docName, int mode, int64_t colourKey);

    // The window's visible rectangle limited to the display, reduced as colourKey says and put on
    // the clipboard (the window is not repainted). Null when nothing could be captured.
    QImage Capture(QWidget* window, int64_t colourKey);
    // Prints the captured picture on one page, fitted to the page less half an inch a side.
    bool PrintImage(QWidget* window, const QImage& image, const char* docName, int mode);
};
