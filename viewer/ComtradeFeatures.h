// COMTRADE in the viewer: records from other recorders come in (File > Open, a file dropped on
// the main window, the command line) through the selection dialog and the import notes, and
// File > COMTRADE writes the record out.
#pragma once

#include <string>

class MessageSink;

void InstallComtradeFeatures();

// Loads the COMTRADE record at path into the store: the selection dialog is offered where the
// record has more channels than the store holds and someone can answer it; an unattended run
// (scripted steps, no screen) takes the default selection. False after the refusal's message
// (through the sink), or when the selection was cancelled; the record held before is then left
// as it was.
bool LoadComtradeRecord(const std::string& path, MessageSink& sink);

// After any record replaced the one in the store: the import notes of a COMTRADE record go to
// stderr in a run without a screen, and their window opens when the mapping left notes (an open
// window shows the new record's notes, and goes when it has none).
void ShowImportNotesOfLoadedRecord();

// The open of a record the user named (File > Open or a drop): the viewer's open check, then the
// document's open; the panes show the record.
void OpenRecordFromUser(const std::string& path);
