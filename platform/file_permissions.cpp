#include "platform/file_permissions.h"

#include "platform/errors.h"
#include "platform/sys_io.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* AccessListAttribute = "system.posix_acl_access";

// The kernel's layout of an access control list in its attribute: a 4-byte version, then
// entries of a 2-byte tag, 2-byte permissions and a 4-byte id, all little-endian.
constexpr std::size_t ListHeaderSize = 4;
constexpr std::size_t ListEntrySize = 8;
constexpr std::uint16_t OwningGroupTag = 0x04;

std::uint16_t littleEndian16(const char* bytes) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) |
                                      static_cast<unsigned char>(bytes[1]) << 8);
}

// The owning group's permissions (rwx) in an access control list; the mode's group bits show
// the list's mask instead, which may grant more.
std::optional<mode_t> owningGroupPermissions(std::string_view list) {
    for (std::size_t at = ListHeaderSize; at + ListEntrySize <= list.size(); at += ListEntrySize) {
        if (littleEndian16(list.data() + at) == OwningGroupTag)
            return littleEndian16(list.data() + at + 2) & 07;
    }
    return std::nullopt;
}

bool noAttributesHere(int error) {
    return error == ENOTSUP || error == ENODATA;
}

struct Attribute {
    std::string name;
    std::string value;
};

std::vector<Attribute> attributesOf(int fd) {
    std::string names;
    if (!sys_io::listAttributes(fd, names)) {
        if (noAttributesHere(errno))
            return {};
        file_error::throwFromErrno(errno);
    }
    std::vector<Attribute> attributes;
    for (std::size_t at = 0, end; at < names.size(); at = end + 1) {
        end = names.find('\0', at);
        if (end == std::string::npos)
            end = names.size();
        Attribute attribute{names.substr(at, end - at), {}};
        if (!sys_io::getAttribute(fd, attribute.name.c_str(), attribute.value)) {
            // Removed since the list was read.
            if (noAttributesHere(errno))
                continue;
            file_error::throwFromErrno(errno);
        }
        attributes.push_back(std::move(attribute));
    }
    return attributes;
}

} // namespace

void copyPermissions(int original, const struct stat& status, int copy) {
    const std::vector<Attribute> attributes = attributesOf(original);
    mode_t mode = status.st_mode & 07777;
    for (const Attribute& attribute : attributes) {
        if (attribute.name == AccessListAttribute) {
            if (const auto group = owningGroupPermissions(attribute.value))
                mode = (mode & ~mode_t{070}) | *group << 3;
        }
    }
    // Only root may give a file away; anyone else keeps the file as their own.
    if (sys_io::fchown(copy, status.st_uid, status.st_gid) != 0 && errno != EPERM)
        file_error::throwFromErrno(errno);
    // The list the folder's default gave the copy grants what the original may not; the
    // original's own list, if it has one, takes its place below.
    if (sys_io::removeAttribute(copy, AccessListAttribute) != 0 && !noAttributesHere(errno))
        file_error::throwFromErrno(errno);
    if (sys_io::fchmod(copy, mode) != 0)
        file_error::throwFromErrno(errno);
    // Setting the list sets the group bits to its mask again, as on the original.
    for (const Attribute& attribute : attributes)
        sys_io::setAttribute(copy, attribute.name.c_str(), attribute.value);
}
