// Form bodies: the parts a caller adds and the two writers that turn them
// into bytes, URL-encoded or multipart.
#include "net/NKFormDataRequest.h"

#include "net/detail/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace zd {

namespace {

Error formError(int code, std::string description) {
    return Error::withDescription(NetworkRequestErrorDomain, code, std::move(description));
}

// The text of a value as the form sends it.
std::string formText(const Value& value) {
    // Strings and numbers have a plain text form; other kinds of value are sent as their
    // description.
    if (value.isString() || value.isNumber()) return value.stringValue();
    return value.description();
}

// "/tmp/a.txt" and "/tmp/a.txt/" both give "a.txt". A lone "/" is returned as it is, since cutting
// after the slash would leave an empty name.
std::string lastPathComponent(const std::string& path) {
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    size_t slash = trimmed.rfind('/');
    return std::string(slash == std::string_view::npos || trimmed.size() == 1 ? trimmed : trimmed.substr(slash + 1));
}

// UTF-8 text in another encoding; nullopt when the encoding cannot hold it.
// UTF-8 forms pass their bytes through as given.
std::optional<std::string> encodeText(std::string_view text, StringEncoding encoding) {
    if (encoding == UTF8StringEncoding) return std::string(text);
    return encodeString(text, encoding);
}

// Every byte of the text in the encoding as %XX, but for letters, digits,
// '-', '.' and '_'; nullopt when the encoding cannot hold the text.
std::optional<std::string> percentEscaped(std::string_view text, StringEncoding encoding) {
    // The text is encoded first and escaped afterwards, so the escapes depend on the form's
    // encoding: "é" becomes %C3%A9 in UTF-8 but %E9 in Latin-1. A space becomes %20, not '+'.
    std::optional<std::string> bytes = encodeText(text, encoding);
    if (!bytes) return std::nullopt;
    return percentEscapeBytes(*bytes, "-._");
}

// A name inside a part header ends at its closing quote and the header at
// a line end; those three are escaped the way browsers do.
std::string headerName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '"') {
            out += "%22";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out += c;
        }
    }
    return out;
}

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

bool contains(const Data& haystack, std::string_view needle) {
    // Data holds bytes and not characters, so the search runs over its iterators instead of a
    // string view.
    return std::search(haystack.begin(), haystack.end(),
                       std::boyer_moore_horspool_searcher(needle.begin(), needle.end())) != haystack.end();
}

// Whether the text occurs in the file, read in chunks that overlap by the
// text's length; nullopt when the file cannot be read.
std::optional<bool> fileContains(const std::string& path, std::string_view needle) {
    // The regular-file test comes before the open, because opening a pipe could block and a folder
    // has no bytes to search.
    std::FILE* file = detail::isRegularFile(path) ? std::fopen(path.c_str(), "rb") : nullptr;
    if (!file) return std::nullopt;
    // A match cut by the end of a window has at most all but one of its characters there. For a
    // text of 30, keeping the last 29 is enough to complete it with the next read, and too short
    // to hold a whole match twice.
    size_t overlap = needle.empty() ? 0 : needle.size() - 1;
    // The overlap is added to the chunk size, so every read still has room for at least 262144 new
    // bytes.
    std::vector<char> buffer(262144 + overlap);
    size_t kept = 0;
    bool found = false;
    while (!found) {
        size_t n = std::fread(buffer.data() + kept, 1, buffer.size() - kept, file);
        if (n == 0) break;
        std::string_view window(buffer.data(), kept + n);
        found = contains(window, needle);
        // The tail moves to the front of the buffer and the next read appends behind it. A window
        // shorter than the overlap is kept whole, so short reads lose nothing.
        kept = std::min(overlap, window.size());
        std::copy(window.end() - static_cast<std::ptrdiff_t>(kept), window.end(), buffer.begin());
    }
    // fread returns zero both at the end and on failure, so only the error flag, read before the
    // file is closed, tells "not found" from "could not read".
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return found;
}

} // namespace

NKFormDataRequest::NKFormDataRequest(URL url) : NKHTTPRequest(std::move(url)) {}

Ref<NKFormDataRequest> NKFormDataRequest::requestWithURL(URL url) { return make<NKFormDataRequest>(std::move(url)); }

// Gives a fresh request of this class without any parts; copy() fills those in itself.
Ref<NKHTTPRequest> NKFormDataRequest::instantiate(URL url) const { return make<NKFormDataRequest>(std::move(url)); }

// The base class copies its own state first, then the parts and settings are copied while both
// requests are locked. A body already streamed to a file is not shared: the copy is set back to
// unbuilt and builds again from the same parts.
Ref<NKHTTPRequest> NKFormDataRequest::copy() const {
    Ref<NKHTTPRequest> base = NKHTTPRequest::copy();
    std::lock_guard lock(cancelledLock());
    if (auto form = cast<NKFormDataRequest>(base)) {
        std::lock_guard copyLock(form->cancelledLock());
        form->postData_ = postData_;
        form->fileData_ = fileData_;
        form->postFormat_ = postFormat_;
        form->stringEncoding_ = stringEncoding_;
        // This request's own state decides: the engine's copy may already
        // have asked for a rebuild (a compressed body file).
        if (haveBuiltPostBody() && shouldStreamPostDataFromDisk()) {
            // The body file belongs to this request and goes when it
            // completes; the copy writes its own from the same parts.
            form->setHaveBuiltPostBody(false);
            // The unlink needs the copy's file path, so it comes before the path is cleared. Only
            // a temporary file that the copy itself made is deleted, not one a caller supplied.
            if (form->didCreateTemporaryPostDataFile() && !form->postBodyFilePath().empty())
                ::unlink(form->postBodyFilePath().c_str());
            // Flag, path and length are reset together; a leftover length would describe a body
            // that no longer exists.
            form->setDidCreateTemporaryPostDataFile(false);
            form->setPostBodyFilePath(std::string());
            form->setPostLength(0);
        }
    }
    return base;
}

// ---- Values

void NKFormDataRequest::addPostValue(const Value& value, std::string key) {
    std::lock_guard lock(cancelledLock());
    // The value turns into text here, at the time of adding. Parts with the same key are kept side
    // by side and sent in the order they were added.
    postData_.push_back({std::move(key), formText(value)});
}

void NKFormDataRequest::setPostValue(const Value& value, std::string key) {
    std::lock_guard lock(cancelledLock());
    // Every earlier part with this key goes, and the new one joins at the end. Setting "a" in a
    // form of a, b therefore sends b before a.
    std::erase_if(postData_, [&](const NKFormValuePart& part) { return part.key == key; });
    postData_.push_back({std::move(key), formText(value)});
}

// With several parts under one key this returns the first. The result is the text to be sent, not
// the Value that was passed in.
std::optional<std::string> NKFormDataRequest::getPostValueForKey(std::string_view key) const {
    std::lock_guard lock(cancelledLock());
    for (const NKFormValuePart& part : postData_)
        if (part.key == key) return part.value;
    return std::nullopt;
}

// ---- Files and data

void NKFormDataRequest::addFile(std::string path, std::string key) {
    addFile(std::move(path), std::string(), std::string(), std::move(key));
}

void NKFormDataRequest::addFile(std::string path, std::string fileName, std::string contentType, std::string key) {
    // A missing file does not keep the part out: it is added below in either case, and the
    // boundary search fails on it when the body is built.
    if (!detail::isRegularFile(path)) {
        // Told now only to someone who listens: otherwise the failure would
        // be heard by nobody, and building the body reports it at the start.
        if (delegate() || queue()) failWithError(formError(NKInternalErrorWhileBuildingRequestType,
                                                           format("No file exists at %s", path.c_str())));
    }
    // File name and content type are worked out from the path, so both lines must stay above the
    // move of the path into the part.
    if (fileName.empty()) fileName = lastPathComponent(path);
    if (contentType.empty()) contentType = mimeTypeForFileAtPath(path).value_or("application/octet-stream");
    addFilePart({std::move(path), std::move(contentType), std::move(fileName), std::move(key)});
    setRequestMethod("POST");
}

void NKFormDataRequest::setFile(std::string path, std::string key) {
    setFile(std::move(path), std::string(), std::string(), std::move(key));
}

void NKFormDataRequest::setFile(std::string path, std::string fileName, std::string contentType, std::string key) {
    // Removes file and data parts of this key only; a plain value with the same key stays in the
    // form. The key is still needed for the new part, so it is moved only afterwards.
    removeFileParts(key);
    addFile(std::move(path), std::move(fileName), std::move(contentType), std::move(key));
}

void NKFormDataRequest::addData(Data data, std::string key) {
    addData(std::move(data), "file", std::string(), std::move(key));
}

void NKFormDataRequest::addData(Data data, std::string fileName, std::string contentType, std::string key) {
    // A data part has no path to take a name or type from, so fixed ones stand in for whatever the
    // caller left empty.
    if (fileName.empty()) fileName = "file";
    if (contentType.empty()) contentType = "application/octet-stream";
    // The bytes go behind a shared pointer to const data, so a part's content is not changed in
    // place once added.
    addFilePart({std::make_shared<const Data>(std::move(data)), std::move(contentType), std::move(fileName),
                 std::move(key)});
}

void NKFormDataRequest::setData(Data data, std::string key) {
    setData(std::move(data), "file", std::string(), std::move(key));
}

void NKFormDataRequest::setData(Data data, std::string fileName, std::string contentType, std::string key) {
    removeFileParts(key);
    addData(std::move(data), std::move(fileName), std::move(contentType), std::move(key));
}

void NKFormDataRequest::addFilePart(NKFormFilePart part) {
    std::lock_guard lock(cancelledLock());
    fileData_.push_back(std::move(part));
}

void NKFormDataRequest::removeFileParts(std::string_view key) {
    std::lock_guard lock(cancelledLock());
    std::erase_if(fileData_, [&](const NKFormFilePart& part) { return part.key == key; });
}

// ---- Parts and format

std::vector<NKFormValuePart> NKFormDataRequest::postData() const {
    // Returns a copy made under the lock, so the caller can walk it while another thread adds
    // parts.
    std::lock_guard lock(cancelledLock());
    return postData_;
}

void NKFormDataRequest::setPostData(std::vector<NKFormValuePart> parts) {
    std::lock_guard lock(cancelledLock());
    // Replaces all value parts at once. A body that is already built does not change with them,
    // since buildPostBody returns early in that case.
    postData_ = std::move(parts);
}

std::vector<NKFormFilePart> NKFormDataRequest::fileData() const {
    std::lock_guard lock(cancelledLock());
    return fileData_;
}

void NKFormDataRequest::setFileData(std::vector<NKFormFilePart> parts) {
    std::lock_guard lock(cancelledLock());
    fileData_ = std::move(parts);
}

int NKFormDataRequest::postFormat() const {
    std::lock_guard lock(cancelledLock());
    return postFormat_;
}

void NKFormDataRequest::setPostFormat(int format) {
    std::lock_guard lock(cancelledLock());
    postFormat_ = format;
}

StringEncoding NKFormDataRequest::stringEncoding() const {
    std::lock_guard lock(cancelledLock());
    return stringEncoding_;
}

void NKFormDataRequest::setStringEncoding(StringEncoding encoding) {
    std::lock_guard lock(cancelledLock());
    stringEncoding_ = encoding;
}

// ---- Building

void NKFormDataRequest::buildPostBody() {
    std::lock_guard lock(cancelledLock());
    if (haveBuiltPostBody()) return;
    // A form without parts leaves the body entirely to the base class.
    if (postData_.empty() && fileData_.empty()) {
        NKHTTPRequest::buildPostBody();
        return;
    }
    // This must be set before a writer runs, because the writers append as they go. copy() reads
    // the same flag to tell whether a built body lives in a file.
    if (!fileData_.empty()) setShouldStreamPostDataFromDisk(true);
    // Any format value other than the URL-encoded one is written as multipart.
    if (postFormat_ == NKURLEncodedPostFormat) {
        buildURLEncodedPostBody();
    } else {
        buildMultipartFormDataPostBody();
    }
    if (error()) return; // a part could not be written; the request has failed
    NKHTTPRequest::buildPostBody();
}

void NKFormDataRequest::failUnencodable() {
    // Dropping the text would send a different form than the caller made.
    failWithError(formError(NKInternalErrorWhileBuildingRequestType,
                            format("Unable to write the form's text in %s",
                                   ianaCharsetNameOfEncoding(stringEncoding_).c_str())));
}

// Returns false once the request has failed, either because the encoding cannot hold the text or
// because appending set an error, so callers can stop at the first failure.
bool NKFormDataRequest::appendPostString(std::string_view text) {
    std::optional<std::string> bytes = encodeText(text, stringEncoding_);
    if (!bytes) {
        failUnencodable();
        return false;
    }
    appendPostData(bytes->data(), bytes->size());
    // appendPostData is called for its effect alone; a failed write shows up in error().
    return !error();
}

std::string NKFormDataRequest::encodeURL(std::string_view text) const {
    // Text the encoding cannot hold gives an empty string here, the same as empty text. The body
    // writer calls percentEscaped directly because it has to tell the two apart.
    return percentEscaped(text, stringEncoding()).value_or(std::string());
}

void NKFormDataRequest::buildURLEncodedPostBody() {
    // URL encoding has no place for files, so such a form switches to multipart. The stored format
    // changes too, and postFormat() reports multipart from then on.
    if (!fileData_.empty()) {
        postFormat_ = NKMultipartFormDataPostFormat;
        buildMultipartFormDataPostBody();
        return;
    }
    addRequestHeader("Content-Type",
                     "application/x-www-form-urlencoded; charset=" + ianaCharsetNameOfEncoding(stringEncoding_));
    std::string body;
    for (size_t i = 0, count = postData_.size(); i < count; ++i) {
        // Key "a b" with value "1&2" becomes "a%20b=1%262". Escaping '=' and '&' inside the texts
        // leaves the bare ones free to mark where keys and pairs end.
        std::optional<std::string> key = percentEscaped(postData_[i].key, stringEncoding_);
        std::optional<std::string> value = percentEscaped(postData_[i].value, stringEncoding_);
        if (!key || !value) {
            failUnencodable();
            return;
        }
        body += *key;
        body += '=';
        body += *value;
        // The '&' stands between pairs only, so none follows the last one.
        if (i + 1 < count) body += '&';
    }
    appendPostString(body);
}

// Writes the opening boundary, the values, the files and the closing boundary, in that order. Each
// append can fail the request, and the writer stops at the first that does.
void NKFormDataRequest::buildMultipartFormDataPostBody() {
    std::string boundary = chooseBoundary();
    // An empty boundary means chooseBoundary has already failed the request, so no second error is
    // raised here.
    if (boundary.empty()) return;
    addRequestHeader("Content-Type", "multipart/form-data; charset=" + ianaCharsetNameOfEncoding(stringEncoding_) +
                                         "; boundary=" + boundary);
    // The line break before the dashes belongs to the boundary and not to the part, so content
    // keeps its exact length. The very first boundary has nothing before it and is written without
    // that break.
    const std::string separator = "\r\n--" + boundary + "\r\n";
    if (!appendPostString("--" + boundary + "\r\n")) return;

    for (size_t i = 0, count = postData_.size(); i < count; ++i) {
        const NKFormValuePart& part = postData_[i];
        std::string text = "Content-Disposition: form-data; name=\"" + headerName(part.key) + "\"\r\n\r\n" + part.value;
        // A separator follows a value only if another part comes after it. With two values and one
        // file, both values get one and the file is followed by the closing boundary.
        if (i + 1 < count || !fileData_.empty()) text += separator;
        if (!appendPostString(text)) return;
    }
    for (size_t i = 0, count = fileData_.size(); i < count; ++i) {
        const NKFormFilePart& part = fileData_[i];
        if (!appendPostString("Content-Disposition: form-data; name=\"" + headerName(part.key) + "\"; filename=\"" +
                              headerName(part.fileName) + "\"\r\nContent-Type: " + part.contentType + "\r\n\r\n"))
            return;
        // Files are copied in chunks and data parts are appended as raw bytes; neither goes
        // through the form's text encoding, which would alter binary content.
        if (part.isPath()) {
            if (!appendFileContents(part.path())) return;
        } else {
            appendPostData(part.bytes());
            if (error()) return;
        }
        if (i + 1 < count && !appendPostString(separator)) return;
    }
    // The two dashes after the boundary mark the end of the whole form.
    appendPostString("\r\n--" + boundary + "--\r\n");
}

bool NKFormDataRequest::appendFileContents(const std::string& path) {
    // The boundary search has already read this file, but it may have gone since, so it is checked
    // and opened anew.
    std::FILE* file = detail::isRegularFile(path) ? std::fopen(path.c_str(), "rb") : nullptr;
    if (!file) {
        // An upload without its file would reach the server as an empty part
        // and be taken for a success.
        failWithError(formError(NKInternalErrorWhileBuildingRequestType, format("No file exists at %s", path.c_str())));
        return false;
    }
    std::vector<std::uint8_t> chunk(262144);
    // Reading in chunks keeps memory use at 262144 bytes for this buffer, whatever the size of the
    // file. A read of zero ends the loop at the end of the file or on an error.
    while (size_t n = std::fread(chunk.data(), 1, chunk.size(), file)) {
        appendPostData(chunk.data(), n);
        if (error()) break;
    }
    // errno is saved before fclose, which may overwrite it.
    int readError = std::ferror(file) ? errno : 0;
    std::fclose(file);
    // If appending has already failed the request, that first error stands and the read error is
    // not reported over it.
    if (readError != 0 && !error()) {
        Error failure = formError(NKFileManagementError, format("Failed to read file at path '%s'", path.c_str()));
        failure.setUnderlyingError(detail::posixError(readError));
        failWithError(failure);
    }
    return !error();
}

std::string NKFormDataRequest::chooseBoundary() {
    // A boundary that occurs inside a part would end that part early, so a
    // form that contains the usual one gets a fresh random one.
    std::string boundary(DefaultBoundary);
    // Four candidates are tested at most: the default one and three random ones. Each test
    // searches all the parts again, files included, so a retry costs another full read.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::optional<bool> taken = partsContain(boundary);
        // partsContain has already failed the request when it gives no answer, so the empty string
        // only passes that on.
        if (!taken) return std::string();
        if (!*taken) return boundary;
        boundary = "zd" + Random::hexString(16);
    }
    // Random 128-bit names taken again and again: the parts were made to collide.
    failWithError(formError(NKInternalErrorWhileBuildingRequestType, "Unable to find a boundary for the form"));
    return std::string();
}

// Gives true at the first part that holds the text, false when none does, and nullopt when a file
// cannot be read. Keys, file names and content types are searched as well as contents, because
// they are written into the body too.
std::optional<bool> NKFormDataRequest::partsContain(std::string_view text) {
    for (const NKFormValuePart& part : postData_)
        if (contains(part.key, text) || contains(part.value, text)) return true;
    for (const NKFormFilePart& part : fileData_) {
        if (contains(part.key, text) || contains(part.fileName, text) || contains(part.contentType, text)) return true;
        if (!part.isPath()) {
            if (contains(part.bytes(), text)) return true;
            continue;
        }
        std::optional<bool> inFile = fileContains(part.path(), text);
        if (!inFile) {
            failWithError(formError(NKInternalErrorWhileBuildingRequestType,
                                    format("No file exists at %s", part.path().c_str())));
            return std::nullopt;
        }
        if (*inFile) return true;
    }
    return false;
}

} // namespace zd
