#include "engine/scene/JsonFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/PlainFile.h"

#if DS_HAVE_ZLIB
#include <zlib.h>
#endif

namespace eng {

namespace {

constexpr size_t kPiece = 64 * 1024;

// A file's text in pieces of up to 64 kB, read through gzip when the file starts with gzip's
// magic bytes. The parser takes each piece as it comes, so the whole text is never held beside
// the document it makes (a scene's document is three times its text and more).
class FileText {
public:
    FileText(int fd, std::string path) : fd_(fd), path_(std::move(path)), in_(new char[kPiece]) {}
    ~FileText() {
#if DS_HAVE_ZLIB
        if (gzip_) inflateEnd(&z_);
#endif
        ::close(fd_);
    }
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;

    // The next piece into [pos, end); false at the end of the text, or on a fault (error()).
    bool more() {
        if (done_) return false;
        if (!started_) {
            started_ = true;
            if (!readIn()) return finish();
            gzip_ = inLength_ >= 2 && static_cast<unsigned char>(in_[0]) == 0x1f &&
                    static_cast<unsigned char>(in_[1]) == 0x8b;
            if (gzip_ && !startGzip()) return finish();
            if (!gzip_) return plainPiece();
        } else if (!gzip_) {
            return readIn() ? plainPiece() : finish();
        }
        return gzipPiece();
    }
    // Why the text stopped early (a read or gzip fault), or empty.
    const std::string& error() const { return error_; }

    const char* pos = nullptr;
    const char* end = nullptr;

private:
    bool finish() {
        done_ = true;
        pos = end = nullptr;
        return false;
    }
    // Fills in_ from the file: false at its end or on a fault.
    bool readIn() {
        for (;;) {
            const ssize_t n = ::read(fd_, in_.get(), kPiece);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error_ = "'" + path_ + "' cannot be read: " + std::strerror(errno);
                return false;
            }
            inLength_ = static_cast<size_t>(n);
            fileBytes_ += inLength_;
            if (fileBytes_ > JsonFile::kMaxTextBytes) {
                error_ = "'" + path_ + "' is larger than " + std::to_string(JsonFile::kMaxTextBytes >> 10) + " kB";
                return false;
            }
            return n > 0;
        }
    }
    bool plainPiece() {
        pos = in_.get();
        end = pos + inLength_;
        return true;
    }
#if DS_HAVE_ZLIB
    bool startGzip() {
        if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) {
            gzip_ = false;
            error_ = "gzip: cannot start the decoder";
            return false;
        }
        out_.reset(new char[kPiece]);
        z_.next_in = reinterpret_cast<Bytef*>(in_.get());
        z_.avail_in = static_cast<uInt>(inLength_);
        return true;
    }
    // One or more members, as gzip -d joins them; anything after the last one is damage.
    bool gzipPiece() {
        for (;;) {
            if (z_.avail_in == 0 && !inputEnded_) {
                if (readIn()) {
                    z_.next_in = reinterpret_cast<Bytef*>(in_.get());
                    z_.avail_in = static_cast<uInt>(inLength_);
                } else if (!error_.empty()) {
                    return finish();
                } else {
                    inputEnded_ = true;
                }
            }
            if (memberEnded_) {
                if (z_.avail_in == 0) return finish();  // the last member ended with the file
                memberEnded_ = false;
                if (inflateReset(&z_) != Z_OK) return damaged(Z_DATA_ERROR);
            }
            z_.next_out = reinterpret_cast<Bytef*>(out_.get());
            z_.avail_out = static_cast<uInt>(kPiece);
            // With no input left and nothing more to give, Z_BUF_ERROR: the file ends in a member.
            const int status = inflate(&z_, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) return damaged(status);
            if (status == Z_STREAM_END) memberEnded_ = true;
            const size_t made = kPiece - z_.avail_out;
            textBytes_ += made;
            if (textBytes_ > JsonFile::kMaxTextBytes) {
                error_ = "gzip: the text is larger than " + std::to_string(JsonFile::kMaxTextBytes >> 20) + " MB";
                return finish();
            }
            if (made > 0) {
                pos = out_.get();
                end = pos + made;
                return true;
            }
        }
    }
    bool damaged(int status) {
        error_ = std::string("gzip: ") + (status == Z_BUF_ERROR ? "the data ends early" : "the data is damaged");
        return finish();
    }
    z_stream z_{};
#else
    bool startGzip() {
        gzip_ = false;
        error_ = "gzip: this build reads no compressed files";
        return false;
    }
    bool gzipPiece() { return finish(); }
#endif

    int fd_;
    std::string path_;
    std::unique_ptr<char[]> in_;
    std::unique_ptr<char[]> out_;
    size_t inLength_ = 0;
    size_t fileBytes_ = 0;
    bool started_ = false;
    bool done_ = false;
    bool gzip_ = false;
#if DS_HAVE_ZLIB
    size_t textBytes_ = 0;
    bool inputEnded_ = false;
    bool memberEnded_ = false;
#endif
    std::string error_;
};

// The parser's view of a FileText: one character at a time, pieces fetched as it goes.
class TextIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TextIterator() = default;  // the end
    explicit TextIterator(FileText* text) : text_(text) {}
    reference operator*() const { return *text_->pos; }
    TextIterator& operator++() {
        ++text_->pos;
        return *this;
    }
    TextIterator operator++(int) {
        TextIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TextIterator& other) const { return atEnd() == other.atEnd(); }
    bool operator!=(const TextIterator& other) const { return !(*this == other); }

private:
    bool atEnd() const { return !text_ || (text_->pos == text_->end && !text_->more()); }
    FileText* text_ = nullptr;
};

// Runs the library's parser (parse(out)) and turns its exceptions into messages.
template <class Parse>
bool parseWith(Parse&& parse, const std::string& label, Json& out, std::string& error) {
    try {
        parse(out);
        return true;
    } catch (const Json::parse_error& e) {
        // The library's text reads "[json.exception.parse_error.101] parse error at line 3,
        // column 5: syntax error ..."; keep the part from "line".
        std::string what = e.what();
        const std::string marker = "parse error at ";
        const size_t at = what.find(marker);
        if (at != std::string::npos) {
            error = label + ": " + what.substr(at + marker.size());
        } else {
            error = label + ": byte " + std::to_string(e.byte) + ": " + what;
        }
        return false;
    } catch (const Json::exception& e) {
        // Well-formed text the library still cannot hold, such as a number beyond a double
        // ("1e400"): "[json.exception.out_of_range.406] number overflow parsing '1e400'".
        std::string what = e.what();
        const size_t end = what.find("] ");
        error = label + ": $: " + (end != std::string::npos ? what.substr(end + 2) : what);
        return false;
    }
}

// The library's JSON parser on [first, last), handing its events to sax. (Json::sax_parse would
// also bring in the library's readers of binary formats for this input, unused here.)
template <class Iterator>
bool parseEventsOf(Iterator first, Iterator last, JsonSax* sax) {
    auto input = nlohmann::detail::input_adapter(std::move(first), std::move(last));
    return nlohmann::detail::parser<Json, decltype(input)>(std::move(input), nullptr, true, false).sax_parse(sax, true);
}

// A document made from parse events. A file is read as events whether a document is made of it
// (templates, the build list) or a scene is built from them as they come (SceneLoader): one
// copy of the parser, whose code is then the only one of the two in memory.
class DocumentEvents : public JsonSax {
public:
    explicit DocumentEvents(Json& out) : dom_(out, false) {}
    bool null() override { return dom_.null(); }
    bool boolean(bool v) override { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) override { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) override { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) override { return dom_.number_float(v, s); }
    bool string(Json::string_t& v) override { return dom_.string(v); }
    bool binary(Json::binary_t& v) override { return dom_.binary(v); }
    bool start_object(std::size_t n) override { return dom_.start_object(n); }
    bool key(Json::string_t& k) override { return dom_.key(k); }
    bool end_object() override { return dom_.end_object(); }
    bool start_array(std::size_t n) override { return dom_.start_array(n); }
    bool end_array() override { return dom_.end_array(); }
    // The exception the library would have thrown: thrown here, so that parseWith words it.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        if (const auto* p = dynamic_cast<const Json::parse_error*>(&e)) throw *p;
        if (const auto* o = dynamic_cast<const Json::out_of_range*>(&e)) throw *o;
        throw Json::other_error::create(500, e.what(), nullptr);
    }

private:
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
};

}  // namespace

bool JsonFile::read(const std::string& path, const std::string& label, Json& out, std::string& error) {
    // Only plain files: a device named by mistake ("/dev/zero") would be read without end and a
    // named pipe would hang the load.
    const std::string problem = plainFileProblem(path);
    if (!problem.empty()) {
        error = label + ": $: " + (problem.rfind("cannot be opened", 0) == 0 ? "cannot open the file" : problem);
        return false;
    }
    const int fd = openPlainFile(path, error);
    if (fd < 0) {
        error = label + ": $: " + error;
        return false;
    }
    FileText text(fd, path);
    const bool parsed = parseWith(
        [&text](Json& doc) {
            Json made;
            DocumentEvents events(made);
            JsonSax* sax = &events;
            if (!parseEventsOf(TextIterator(&text), TextIterator(), sax)) {
                throw Json::other_error::create(501, "the parser stopped without a reason", nullptr);
            }
            doc = std::move(made);
        },
        label, out, error);
    // A fault in the file or its archive is the one to report, even where the text that did come
    // parsed, or stopped the parser first: read to the end to see.
    while (text.more()) {
    }
    if (!text.error().empty()) {
        error = label + ": $: " + text.error();
        out = nullptr;
        return false;
    }
    return parsed;
}

bool JsonFile::readEvents(const std::string& path, JsonSax& sax) {
    std::string error;
    if (!plainFileProblem(path).empty()) return false;
    const int fd = openPlainFile(path, error);
    if (fd < 0) return false;
    FileText text(fd, path);
    try {
        if (!parseEventsOf(TextIterator(&text), TextIterator(), &sax)) return false;
    } catch (const Json::exception&) {
        return false;
    }
    while (text.more()) {
    }
    return text.error().empty();
}

bool JsonFile::parseEvents(std::string_view text, JsonSax& sax) {
    try {
        return parseEventsOf(text.begin(), text.end(), &sax);
    } catch (const Json::exception&) {
        return false;
    }
}

bool JsonFile::parse(std::string_view text, const std::string& label, Json& out, std::string& error) {
    return parseWith([text](Json& doc) { doc = Json::parse(text.begin(), text.end()); }, label, out, error);
}

std::string JsonFile::resolve(const std::string& path, const std::string& assetRoot) {
    if (!path.empty() && path.front() == '/') return path;
    return assetRoot + "/" + path;
}

std::string JsonFile::label(const std::string& path, const std::string& assetRoot) {
    std::string root = assetRoot;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
        const size_t slash = root.rfind('/');
        const std::string folder = slash == std::string::npos ? root : root.substr(slash + 1);
        return folder + path.substr(root.size());
    }
    return path;
}

}  // namespace eng
