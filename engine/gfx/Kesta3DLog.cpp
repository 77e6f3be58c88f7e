// The device module's log lines: each is one styled text and a line break.
#include "engine/core/KestaLog.h"
#include "engine/gfx/Kesta3DInternal.h"
#include "platform/PlatText.h"

#include <cstdarg>
#include <string>

namespace Kesta3D::detail {

// Generates the module's log functions, one for each style of KestaLog. Each formats its arguments
// into one string, prints it in its style and then ends the line. The finished text goes through
// "%s", so a percent sign that came in with an argument is not read as a format again.
#define KESTA3D_LOG_LINE(name, print)                         \
    void name(const char* format, ...)                        \
    {                                                         \
        va_list args;                                         \
        va_start(args, format);                               \
        const std::string text = plat::FormatTextV(format, args); \
        va_end(args);                                         \
        print("%s", text.c_str());                            \
        KestaLog::NewLine();                                  \
    }

KESTA3D_LOG_LINE(LogLine, KestaLog::Print)
KESTA3D_LOG_LINE(LogBold, KestaLog::PrintBold)
KESTA3D_LOG_LINE(LogHeading, KestaLog::PrintBlue)
KESTA3D_LOG_LINE(LogRed, KestaLog::PrintRed)

#undef KESTA3D_LOG_LINE

}  // namespace Kesta3D::detail
