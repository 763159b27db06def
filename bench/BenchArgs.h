#pragma once

#include <QStringList>

#include <cstdio>
#include <optional>

// Command-line checks shared by the benchmark programs: "--help" prints the
// usage, and an unknown option is an error rather than a file name.
namespace bench {

// An exit status when the program should stop at once (0 after --help, 2 for
// an unknown option), or nothing when the arguments may be used.
inline std::optional<int> check_args(const QStringList& args, const char* usage, const QStringList& flags = {}) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::printf("%s", usage);
            return 0;
        }
        if (arg.startsWith(QLatin1Char('-')) && !flags.contains(arg)) {
            std::fprintf(stderr, "unknown option: %s\n%s", qPrintable(arg), usage);
            return 2;
        }
    }
    return std::nullopt;
}

} // namespace bench
