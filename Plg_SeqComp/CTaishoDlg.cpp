/*
 * Builds the symmetrical-component window's picture through SeqCompLines at each paint.
 */
#include "Plg_SeqComp/CTaishoDlg.h"

#include "Plg_SeqComp/SeqCompLines.h"

pic::Picture CTaishoDlg::BuildPicture() { return seqcomp::BuildPicture(plugin::Host()); }
