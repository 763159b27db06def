// The import's CSV reader: character set, delimiter guess and RFC 4180
// fields, from raw file bytes as the import dialog hands them over.
#include "FuzzSupport.h"
#include "services/import_export/CsvReader.h"
#include "services/import_export/TextCharset.h"

using namespace brevlon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet_logging();
    const QByteArray raw = fuzz::bytes(data, size);
    const CsvReadResult result = CsvReader::read_bytes(raw);
    if (result.ok()) {
        for (const CsvRecord& row : result.table->rows)
            if (row.cells.size() != result.table->headers.size())
                __builtin_trap(); // rows are padded or cut to the header
    }
    // The preview decodes a sample first and sniffs only that.
    const TextCharset::Decoded sample = TextCharset::detect(raw.left(CsvReader::SAMPLE_CHARACTERS));
    QString error;
    if (const std::optional<CsvDialect> dialect =
            CsvReader::sniff(QStringView(sample.text).left(CsvReader::SAMPLE_CHARACTERS), &error))
        CsvReader::parse(sample.text, *dialect, 20);
    return 0;
}
