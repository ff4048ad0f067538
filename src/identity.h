// Product identity: one place for the name, version and maker's details that the caption, the
// settings, the index page, the About box and the version resource all show.
#pragma once

#define CORVANE_NAME "Corvane"
#define CORVANE_VERSION_MAJOR 2
#define CORVANE_VERSION_MINOR 9
#define CORVANE_VERSION_REVISION 47
#define CORVANE_VERSION_TEXT "2.9.47"
#define CORVANE_DESCRIPTION "Display web images in a directory"
#define CORVANE_COPYRIGHT "Copyright (C) 2003-2026 The Corvane developers"
#define CORVANE_WEB_ADDRESS "http://www.corvane.example/"

#ifdef __cplusplus
namespace corvane::identity {
inline constexpr const char* kProductName = CORVANE_NAME;
inline constexpr int kMajor = CORVANE_VERSION_MAJOR;
inline constexpr int kMinor = CORVANE_VERSION_MINOR;
inline constexpr int kRevision = CORVANE_VERSION_REVISION;
inline constexpr const char* kDescription = CORVANE_DESCRIPTION;
inline constexpr const char* kCopyright = CORVANE_COPYRIGHT;
inline constexpr const char* kWebAddress = CORVANE_WEB_ADDRESS;
inline constexpr const char* kPageFileName = "Corvane.htm";
inline constexpr const char* kHelpFileName = "Corvane.hlp";
}  // namespace corvane::identity
#endif
