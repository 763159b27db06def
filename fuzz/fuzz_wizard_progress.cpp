// The getting-started wizard's progress file, read back from its folder.
#include "FuzzSupport.h"
#include "ui/wizards/WizardProgressFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace brevlon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet_logging();
    static QTemporaryDir folder;
    const WizardProgressFile store(folder.path());
    QFile file(store.path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(fuzz::bytes(data, size));
    file.close();
    if (const std::optional<WizardProgress> progress = store.load()) {
        if (progress->current_index < 0 || progress->current_index >= WizardProgressFile::STEP_COUNT)
            __builtin_trap();
        // What was read must survive being saved and read again.
        if (!store.save(*progress) || !store.load())
            __builtin_trap();
    }
    return 0;
}
