// RecImport: converts one recorder file and hands the result on (see RecImportApp.h).
#include "RecImport/RecImportApp.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/ProgramEntry.h"

int main(int argc, char** argv) {
    // An output past the file-size limit is a failed write, not the end of the program.
    platform::IgnoreFileSizeSignal();
    return platform::RunProgram(argc, argv, [](const platform::ProgramStart& start) {
        recimport::RecImportEnv env = recimport::PlatformRecImportEnv(start.iniPath);
        env.message = [](const std::string& cp932) {
            platform::ShowProgramMessage(platform::Cp932ToUtf8(cp932), "RecImport",
                                         platform::MessageKind::Warning);
        };
        return recimport::RunRecImport(start.args, env);
    });
}
