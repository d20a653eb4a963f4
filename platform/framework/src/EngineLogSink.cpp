#include "framework/EngineLogSink.h"

#include <string>

#include "engine/Debug.h"
#include "engine/Object.h"
#include "framework/HostLog.h"

namespace framework {

void InstallEngineLogSink() {
    // The lambda captures nothing, so installing it again changes nothing.
    engine::Debug::SetSink([](engine::LogType type, std::string_view text, const engine::Object* context) {
        std::string line;
        if (context) {
            line += '[';
            line += context->GetName();
            line += "] ";
        }
        line += text;
        switch (type) {
            case engine::LogType::Log:
                HostLog::Info(line);
                break;
            case engine::LogType::Warning:
                HostLog::Warning(line);
                break;
            case engine::LogType::Error:
            // Exceptions join errors because the host log has no separate level for them.
            case engine::LogType::Exception:
                HostLog::Error(line);
                break;
        }
    });
}

}  // namespace framework
