#pragma once

#include "html/pagewriter.h"
#include "model/binaryio.h"
#include "model/sjis.h"
#include "tests/model/testutil.h"
#include "tests/support/filebytes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace qm::test {

// The bytes a page writer produces.
template <typename Fn> std::string Render(Fn&& fn) {
    StringSink sink;
    PageWriter out(sink, 64); // small, so the tests go through the spilling path too
    fn(out);
    out.Flush();
    return sink.bytes;
}

// CP932 text of UTF-8 lines, each followed by CR LF.
inline std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (auto line : lines)
        out += S(line) + "\r\n";
    return out;
}

inline std::string Golden(const std::string& name) {
    return FileBytes(std::filesystem::path(QM_SOURCE_DIR) / "tests/html/golden" / name);
}

// A page's bytes cut at CR LF, for readable failures; a trailing item ends the list.
inline std::vector<std::string> Items(const std::string& page) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = page.find("\r\n"); i != std::string::npos; i = page.find("\r\n", start)) {
        out.push_back(Cp932ToUtf8(page.substr(start, i - start)));
        start = i + 2;
    }
    if (start < page.size())
        out.push_back(Cp932ToUtf8(page.substr(start)));
    return out;
}

inline bool Contains(const std::string& page, std::string_view utf8) {
    return page.find(S(utf8)) != std::string::npos;
}

inline size_t CountOf(const std::string& page, std::string_view utf8) {
    const std::string needle = S(utf8);
    size_t n = 0;
    for (size_t i = page.find(needle); i != std::string::npos; i = page.find(needle, i + 1))
        ++n;
    return n;
}

// A fresh folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-html-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace qm::test
