#include "data/jet/FileFormat.h"

#include "data/jet/HeaderMask.h"

#include <cstring>
#include <vector>

namespace jet {

const char* formatName(Format format) {
    switch (format) {
    case Format::Jet3:
        return "Jet 3 (Access 97)";
    case Format::Jet4:
        return "Jet 4 (Access 2000-2003)";
    case Format::Ace12:
        return "ACE 12 (Access 2007)";
    case Format::Ace14:
        return "ACE 14 (Access 2010)";
    case Format::Ace15:
        return "ACE 15 (Access 2013)";
    case Format::Ace16:
        return "ACE 16 (Access 2016)";
    case Format::Ace17:
        return "ACE 17 (Access 2019)";
    }
    return "unknown";
}

} // namespace jet

namespace jet::detail {
namespace {

constexpr std::size_t kVersionOffset = 0x14;
constexpr std::size_t kCodePageOffset = 0x3C;
constexpr std::size_t kDatabaseKeyOffset = 0x3E;
// The order of texts: a locale id, on Jet 4 and later followed by its variant and version.
constexpr std::size_t kSortOrderOffsetJet3 = 0x3A;
constexpr std::size_t kSortOrderOffset = 0x6E;

Layout jet3Layout() {
    Layout l;
    l.format = Format::Jet3;
    l.jet3 = true;
    l.pageSize = 2048;
    l.rowCountOffset = 8;
    l.rowColumnCountSize = 1;
    l.tdefRowCount = 12;
    l.tdefVarColumns = 23;
    l.tdefColumnCount = 25;
    l.tdefRealIndexCount = 31;
    l.tdefUsageMap = 35;
    l.tdefBlockEnd = 43;
    l.realIndexEntrySize = 8;
    l.columnEntrySize = 18;
    l.columnNumber = 1;
    l.columnVarIndex = 3;
    l.columnMisc = 11;
    l.columnSortOrder = 9;
    l.columnFlags = 13;
    l.columnFixedOffset = 14;
    l.columnSize = 16;
    l.columnNameLengthSize = 1;
    return l;
}

} // namespace

Layout detectLayout(PageSource& source) {
    std::vector<std::uint8_t> header(4096, 0);
    const std::size_t got = source.readAt(0, header.data(), header.size());
    static const char jetName[] = "Standard Jet DB";
    static const char aceName[] = "Standard ACE DB";
    static const char msisamName[] = "MSISAM Database";
    const char* engine = reinterpret_cast<const char*>(header.data() + 4);
    const bool signature = got >= 0x20 && header[0] == 0x00 && header[1] == 0x01 &&
                           header[2] == 0x00 && header[3] == 0x00;
    if (signature && std::memcmp(engine, msisamName, 15) == 0)
        throwFormatError("an MS Money (MSISAM) file, which is not supported");
    const bool jet = signature && std::memcmp(engine, jetName, 15) == 0;
    const bool ace = signature && std::memcmp(engine, aceName, 15) == 0;
    if (!jet && !ace)
        throwFormatError("not an Access database (no Jet or ACE signature)");

    Layout layout;
    const std::uint8_t version = header[kVersionOffset];
    if (jet && version == 0x00) {
        layout = jet3Layout();
    } else if (jet && version == 0x01) {
        layout.format = Format::Jet4;
    } else if (ace && version >= 0x02 && version <= 0x06) {
        static const Format aceFormats[] = {Format::Ace12, Format::Ace14, Format::Ace15,
                                            Format::Ace16, Format::Ace17};
        layout.format = aceFormats[version - 0x02];
    } else {
        throwFormatError("an Access file of an unsupported version (code " +
                         std::to_string(version) + ")");
    }
    if (source.fileSize() < 3ull * layout.pageSize)
        throwFormatError("the file is truncated (" + std::to_string(source.fileSize()) +
                         " bytes, shorter than its first three pages)");
    // The first page as read, before its masked part is undone: later checks of the read
    // compare the file's first page with it.
    const std::vector<std::uint8_t> firstPage(header.begin(), header.begin() + layout.pageSize);

    // The code page, the order of texts and the database key lie under the header's mask.
    applyHeaderMask(header.data() + kHeaderMaskStart,
                    layout.jet3 ? kHeaderMaskLengthJet3 : kHeaderMaskLength);
    const ByteView view(header.data(), header.size());
    if (view.u32(kDatabaseKeyOffset) != 0)
        throwFormatError("the database is encrypted, which is not supported");
    if (layout.jet3) {
        const std::uint16_t codePage = view.u16(kCodePageOffset);
        if (codePage != 0)
            layout.codePage = codePage;
    }
    layout.sortOrder = view.u16(layout.jet3 ? kSortOrderOffsetJet3 : kSortOrderOffset);
    source.setPageSize(layout.pageSize);
    source.noteFirstPage(firstPage.data());
    return layout;
}

} // namespace jet::detail
