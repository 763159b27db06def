// The ".env" loader, on a file holding the input.
#include "FuzzSupport.h"
#include "utils/DotEnv.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace brevlon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet_logging();
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral(".env"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(fuzz::bytes(data, size));
    file.close();

    // The loader only adds variables; take them away again so that one input
    // cannot shadow the next one's names or grow the environment without end.
    const QStringList before = QProcessEnvironment::systemEnvironment().keys();
    DotEnv::load(path);
    for (const QString& name : QProcessEnvironment::systemEnvironment().keys())
        if (!before.contains(name))
            qunsetenv(name.toLocal8Bit().constData());
    return 0;
}
