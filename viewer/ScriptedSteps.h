// Steps a run without anyone at the screen gives the viewer (ONDRA_STEPS, used by the tests that
// drive several viewer processes): one step after another once the window is up, separated by
// ';':
//   select <first> <last>   selects channels first..last (and nothing else)
//   run <command id>        runs a command as the menu would
//   scroll <channel>        scrolls the panes to the row of analog channel <channel> (0-15)
//   save <path>             saves the record under path
//   touch <path>            makes an empty file (tells whoever waits that the steps got here)
//   wait <path>             waits (the viewer keeps serving its windows and the clipboard) until
//                           path exists, at most 60 s
//   shown <caption>         waits, as wait does, until a window with this caption is shown (the
//                           main window) or has painted its picture (a result window)
//   plugin <kind>           runs the menu command of the analysis plug-in of this kind
//   texts <path>            writes every shown window: a line "[caption]", then the texts of the
//                           picture a result window painted last, or the status bar's panes of
//                           the main window; the repaints the steps before asked for are done
//                           first (after a cursor step the texts are those of the new position)
//   quit                    ends the viewer with 0 once the jobs the steps before started (the
//                           hard copy runs a moment after its command) are done
// Each step is reported on stderr; a step that cannot be done ends the viewer with 3. Boxes and
// dialogs are answered with their default button, their texts on stderr, and menus dismissed, on
// any platform (also under a real display): the steps never wait for a person.
#pragma once

#include <string>

class CMainFrame;

void RunScriptedSteps(CMainFrame* frame, const std::string& steps);
