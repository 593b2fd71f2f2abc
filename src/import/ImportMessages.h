// The texts the two imports show the user.
#pragma once

#include <string>
#include <string_view>

namespace KRV {

inline constexpr const char* kFailedToLoadMesh = "Failed to load mesh";
inline constexpr const char* kMeshFileNotParsed = "Mesh file could not be parsed";
inline constexpr const char* kNoPreviewGeometry = "\" has no preview geometry!";
inline constexpr const char* kProxyNotCreated = "Failed to create proxy";
inline constexpr const char* kProxyNotCreatedReason = "the host could not make a VRayProxy (is V-Ray installed?)";

// headline, then on a second line the file and, when known, why it failed.
inline std::string FileFailureMessage(std::string_view headline, std::string_view path, std::string_view reason) {
    std::string text(headline);
    text += '\n';
    text += path;
    if (!reason.empty()) {
        text += ": ";
        text += reason;
    }
    return text;
}

// "\"<path>\" has no preview geometry!"
inline std::string NoPreviewMessage(std::string_view path) {
    std::string text = "\"";
    text += path;
    text += kNoPreviewGeometry;
    return text;
}

}  // namespace KRV
