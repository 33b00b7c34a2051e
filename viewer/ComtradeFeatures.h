// COMTRADE in the viewer: records from other recorders come in (File > Open, a file dropped on
// the main window, the command line) through the selection dialog and the import notes, and
// File > COMTRADE writes the record out.
#pragma once

#include <string>

class MessageSink;

void InstallComtradeFeatures();

// Loads the COMTRADE record at path into the store: the selection dialog is offered where the
// record has more channels than the store holds and someone can answer it, and a file dialog in
// the record's folder for its data file where none of the configuration's name lies beside it;
// an unattended run (scripted steps, no screen) takes the default selection, and is refused when
// the data file is missing. False after the refusal's message (through the sink), or when a
// question was cancelled; the record held before is then left as it was.
bool LoadComtradeRecord(const std::string& path, MessageSink& sink);

// Reads the COMTRADE record in the store again from its files with its names in another code
// page, keeping the channels chosen and the data file named for it (the user is asked to save a
// modified record first). True when the store then holds it so.
bool ReopenComtradeRecord(const std::string& codePage);

// After any record replaced the one in the store: the import notes of a COMTRADE record go to
// stderr in a run without a screen, and their window opens when the mapping left notes (an open
// window shows the new record's notes, and goes when it has none).
void ShowImportNotesOfLoadedRecord();

// The open of a record the user named (File > Open or a drop): the viewer's open check, then the
// document's open; the panes show the record.
void OpenRecordFromUser(const std::string& path);
