// The --encoding option that import and export share.
#pragma once

#include "cli/command.h"
#include "model/glossarycsv.h"

namespace qm::cli {

inline constexpr Option kEncodingOption{"--encoding", true};

inline CsvEncoding EncodingOption(const Arguments& args) {
    std::string_view name = args.Value(kEncodingOption.name, "utf-8");
    auto encoding = EncodingNamed(name);
    if (!encoding)
        throw UsageError("文字コード「" + std::string(name) + "」は使えません（utf-8 か cp932）");
    return *encoding;
}

} // namespace qm::cli
