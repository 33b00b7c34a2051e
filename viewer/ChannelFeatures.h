// The channel clipboard commands and the commands that hand the record to outside programs.
#pragma once

void InstallChannelFeatures();
