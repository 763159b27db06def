/*
 * Fixed version, build date and title constants; VERSION and its three numeric parts are separate
 * literals, so a new release must change them together.
 */
#pragma once

namespace brevlon::app_version {

inline constexpr const char* VERSION = "1.0.0";
inline constexpr int VERSION_MAJOR = 1;
inline constexpr int VERSION_MINOR = 0;
inline constexpr int VERSION_PATCH = 0;
inline constexpr const char* BUILD_DATE = "2025-12-23";
inline constexpr const char* APP_TITLE = "Velmora Brevlon";
inline constexpr const char* DESCRIPTION = "Bulk email sender for nonprofit organizations";

} // namespace brevlon::app_version
