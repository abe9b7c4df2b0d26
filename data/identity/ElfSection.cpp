/*
 * Looks up a section by name, reading only the blocks it needs: the file header, the section
 * header table, the name table and at last the contents. readBlock fetches a range of the file and
 * FieldReader decodes numbers from it in the file's byte order. Numbers found in one step become
 * the offsets and counts of the next, so they are checked in between. Damage that stops the search
 * gives the same empty block as a section that is not there.
 */
#include "data/identity/ElfSection.h"

#include <QFile>

#include <cstdint>
#include <vector>

namespace {

constexpr quint16 kSectionIndexExtended = 0xffff; // SHN_XINDEX
constexpr quint32 kSectionTypeNoBits = 8;         // SHT_NOBITS: takes no room in the file
// 16 MiB, which bounds the memory that the size field of a name table can make this code take.
constexpr qint64 kNameTableMaxSize = 16 << 20;

// is64 selects the positions and widths of the header fields, bigEndian the order of the bytes
// within them.
struct ElfLayout {
    bool is64 = false;
    bool bigEndian = false;
};

// Reads little- or big-endian unsigned integers of 1..8 bytes from a block, bounds-checked.
class FieldReader {
public:
    FieldReader(const QByteArray& bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    bool read(qint64 offset, int size, quint64& out) const {
        if (offset < 0 || offset + size > bytes_.size())
            return false;
        quint64 value = 0;
        for (int i = 0; i < size; ++i) {
            // Bytes are taken from the most significant down. The bytes 01 02 give 0x0102 when
            // big-endian; when little-endian they are taken from the end and give 0x0201.
            const int at = bigEndian_ ? i : size - 1 - i;
            value = (value << 8) | static_cast<quint8>(bytes_[static_cast<int>(offset) + at]);
        }
        out = value;
        return true;
    }

private:
    // Only a reference is kept, so the block must outlive the reader.
    const QByteArray& bytes_;
    bool bigEndian_;
};

// The fields used here, widened to 64 bits so that both ELF classes share one form. The name is an
// offset into the name table, not a text.
struct SectionHeader {
    quint64 name = 0;
    quint64 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint64 link = 0;
};

bool readBlock(QFile& file, quint64 offset, quint64 size, QByteArray& out) {
    const auto fileSize = static_cast<quint64>(file.size());
    // Subtracting avoids the wrap-around that offset + size could have with huge values. In a file
    // of 100 bytes, offset 90 leaves room for a size of at most 10.
    if (offset > fileSize || size > fileSize - offset)
        return false;
    if (!file.seek(static_cast<qint64>(offset)))
        return false;
    out = file.read(static_cast<qint64>(size));
    // A short read counts as a failure, so success means exactly size bytes.
    return static_cast<quint64>(out.size()) == size;
}

// Reads the header that starts at `at` within the block. Flags and address are wider in the 64-bit
// form, which moves the offset field from byte 16 to 24 and the link from 24 to 40.
bool parseSectionHeader(const FieldReader& in, qint64 at, const ElfLayout& elf,
                        SectionHeader& header) {
    if (elf.is64) {
        return in.read(at + 0, 4, header.name) && in.read(at + 4, 4, header.type) &&
               in.read(at + 24, 8, header.offset) && in.read(at + 32, 8, header.size) &&
               in.read(at + 40, 4, header.link);
    }
    return in.read(at + 0, 4, header.name) && in.read(at + 4, 4, header.type) &&
           in.read(at + 16, 4, header.offset) && in.read(at + 20, 4, header.size) &&
           in.read(at + 24, 4, header.link);
}

} // namespace

QByteArray readElfSection(const QString& path, const QByteArray& name) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};

    const QByteArray ident = file.read(64);
    // A 32-bit header is 52 bytes long and a 64-bit one 64, so the smaller length is enough until
    // the class is known. The literal is split because E is a hex digit and would otherwise become
    // part of the \x7f escape.
    if (ident.size() < 52 || !ident.startsWith("\x7f"
                                               "ELF"))
        return {};
    ElfLayout elf;
    const auto elfClass = static_cast<quint8>(ident[4]);
    const auto elfData = static_cast<quint8>(ident[5]);
    // Class 1 is 32 bit and 2 is 64 bit; data 1 is little-endian and 2 big-endian.
    if ((elfClass != 1 && elfClass != 2) || (elfData != 1 && elfData != 2))
        return {};
    elf.is64 = elfClass == 2;
    elf.bigEndian = elfData == 2;
    if (elf.is64 && ident.size() < 64)
        return {};

    const FieldReader header(ident, elf.bigEndian);
    quint64 sectionTableOffset = 0, entrySize = 0, sectionCount = 0, nameSectionIndex = 0;
    const bool headerRead =
        elf.is64 ? header.read(40, 8, sectionTableOffset) && header.read(58, 2, entrySize) &&
                       header.read(60, 2, sectionCount) && header.read(62, 2, nameSectionIndex)
                 : header.read(32, 4, sectionTableOffset) && header.read(46, 2, entrySize) &&
                       header.read(48, 2, sectionCount) && header.read(50, 2, nameSectionIndex);
    const quint64 minEntrySize = elf.is64 ? 64 : 40;
    // Entries may be longer than the minimum, which is why the table is stepped through by
    // entrySize. Refusing shorter ones also keeps zero out of the division below.
    if (!headerRead || sectionTableOffset == 0 || entrySize < minEntrySize)
        return {};

    // Files with very many sections keep the real count and name-table index in section 0.
    if (sectionCount == 0 || nameSectionIndex == kSectionIndexExtended) {
        QByteArray first;
        SectionHeader zero;
        if (!readBlock(file, sectionTableOffset, entrySize, first) ||
            !parseSectionHeader(FieldReader(first, elf.bigEndian), 0, elf, zero))
            return {};
        // Section 0 carries the count in its size field and the name-table index in its link
        // field.
        if (sectionCount == 0)
            sectionCount = zero.size;
        if (nameSectionIndex == kSectionIndexExtended)
            nameSectionIndex = zero.link;
    }
    // Dividing the file size bounds the count before it is multiplied: 6400 bytes with entries of
    // 64 allow at most 100 sections, so the product below cannot overflow.
    if (sectionCount == 0 || nameSectionIndex >= sectionCount ||
        sectionCount > static_cast<quint64>(file.size()) / entrySize)
        return {};

    QByteArray table;
    if (!readBlock(file, sectionTableOffset, sectionCount * entrySize, table))
        return {};
    const FieldReader sections(table, elf.bigEndian);

    SectionHeader names;
    if (!parseSectionHeader(sections, static_cast<qint64>(nameSectionIndex * entrySize), elf,
                            names) ||
        names.type == kSectionTypeNoBits || names.size > kNameTableMaxSize)
        return {};
    QByteArray nameTable;
    if (!readBlock(file, names.offset, names.size, nameTable))
        return {};

    for (quint64 i = 0; i < sectionCount; ++i) {
        SectionHeader section;
        if (!parseSectionHeader(sections, static_cast<qint64>(i * entrySize), elf, section))
            return {};
        // A name that starts outside the table cannot match, but the sections after it still can,
        // so the search goes on.
        if (section.name >= static_cast<quint64>(nameTable.size()))
            continue;
        const char* sectionName = nameTable.constData() + section.name;
        // The limit stops the scan at the end of the table, even if the last name has no
        // terminator.
        const auto nameLength =
            qstrnlen(sectionName, static_cast<uint>(nameTable.size() - section.name));
        if (QByteArray(sectionName, static_cast<int>(nameLength)) != name)
            continue;
        // The first section with the name decides: if it is empty, too large or has no bytes in
        // the file, later ones of that name are not tried.
        if (section.type == kSectionTypeNoBits || section.size == 0 ||
            section.size > static_cast<quint64>(kElfSectionMaxSize))
            return {};
        QByteArray contents;
        if (!readBlock(file, section.offset, section.size, contents))
            return {};
        return contents;
    }
    return {};
}
