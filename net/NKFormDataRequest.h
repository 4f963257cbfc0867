// NKFormDataRequest: a request whose body is an HTML form.
//
// Every command the client sends to a forum's add-on or to the central
// service is one of these. Fill it with setPostValue() (one value per key)
// and, for uploads, setFile() with the path of a file written just before,
// or setData() with bytes. The body is built once, when the request is
// about to be sent: URL-encoded while there are only values, multipart as
// soon as one file or data part is present. A multipart body streams from a
// temporary file, so large uploads never sit in memory; callers give
// uploads UploadTimeOutSeconds with setTimeOutSeconds().
#pragma once

#include "net/NKHTTPRequest.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zd {

// One form field: the key and the value's text as it goes on the wire.
struct NKFormValuePart {
    std::string key;
    std::string value;

    friend bool operator==(const NKFormValuePart&, const NKFormValuePart&) = default;
};

// One file field: the content comes from a file (read when the body is
// built) or from bytes held in memory.
struct NKFormFilePart {
    std::variant<std::string, std::shared_ptr<const Data>> data; // a path, or the bytes
    std::string contentType;
    std::string fileName;
    std::string key;

    bool isPath() const { return std::holds_alternative<std::string>(data); }
    const std::string& path() const { return std::get<std::string>(data); }
    const Data& bytes() const { return *std::get<std::shared_ptr<const Data>>(data); }
};

class NKFormDataRequest : public NKHTTPRequest {
public:
    enum PostFormat : int { NKMultipartFormDataPostFormat = 0, NKURLEncodedPostFormat = 1 };

    // The multipart boundary, unless a part's content contains it.
    static constexpr std::string_view DefaultBoundary = "0xKhTmLbOuNdArY";
    // What the senders of uploads give setTimeOutSeconds().
    static constexpr double UploadTimeOutSeconds = 120.0;

    explicit NKFormDataRequest(URL url);
    static Ref<NKFormDataRequest> requestWithURL(URL url);

    // A copy with the same parts, format, encoding and method; a body
    // already built in memory goes with it unchanged, one built in a file
    // (which the original deletes) is written again from the parts.
    Ref<NKHTTPRequest> copy() const override;

    // ---- Values. A value goes in as its text: numbers as their decimal
    // text, bools as "1" or "0".

    void addPostValue(const Value& value, std::string key);
    // Replaces every value of that key; the field moves to the end.
    void setPostValue(const Value& value, std::string key);
    // The first value of that key.
    std::optional<std::string> getPostValueForKey(std::string_view key) const;

    // ---- Files and data. An empty file name or content type means the
    // default: the path's last component and its MIME type for a file,
    // "file" and "application/octet-stream" for bytes.

    // A path with no regular file fails the request at once with code 6;
    // the part is kept all the same. Adding a file makes the method POST.
    void addFile(std::string path, std::string key);
    void addFile(std::string path, std::string fileName, std::string contentType, std::string key);
    // Replaces every file or data part of that key.
    void setFile(std::string path, std::string key);
    void setFile(std::string path, std::string fileName, std::string contentType, std::string key);
    void addData(Data data, std::string key);
    void addData(Data data, std::string fileName, std::string contentType, std::string key);
    void setData(Data data, std::string key);
    void setData(Data data, std::string fileName, std::string contentType, std::string key);

    // ---- The parts and the format

    std::vector<NKFormValuePart> postData() const;
    void setPostData(std::vector<NKFormValuePart> parts);
    std::vector<NKFormFilePart> fileData() const;
    void setFileData(std::vector<NKFormFilePart> parts);
    // NKURLEncodedPostFormat by default; a request with a file part is sent
    // as multipart whatever it says, and says so afterwards.
    int postFormat() const;
    void setPostFormat(int format);
    // The encoding of every text in the body and of the percent escapes.
    StringEncoding stringEncoding() const;
    void setStringEncoding(StringEncoding encoding);

    // Writes the form, then measures it as every request does. Runs once,
    // on the request's thread before sending, or earlier from a queue that
    // wants to know the size.
    void buildPostBody() override;

    // Percent-escapes every byte of the text in stringEncoding() except
    // letters, digits, '-', '.' and '_'; a space becomes %20.
    std::string encodeURL(std::string_view text) const;

protected:
    Ref<NKHTTPRequest> instantiate(URL url) const override;

    void buildURLEncodedPostBody();
    void buildMultipartFormDataPostBody();
    // Appends the text in stringEncoding(); false (the request failed) when
    // the encoding cannot hold it.
    bool appendPostString(std::string_view text);

private:
    void addFilePart(NKFormFilePart part);
    void removeFileParts(std::string_view key);
    bool appendFileContents(const std::string& path);
    void failUnencodable();
    // The boundary for this body: the default, or a fresh one when a part
    // contains it. Empty when a file could not be read (the request failed).
    std::string chooseBoundary();
    // Whether a part contains the text; nullopt (the request failed) when a
    // file part cannot be read.
    std::optional<bool> partsContain(std::string_view text);

    std::vector<NKFormValuePart> postData_;
    std::vector<NKFormFilePart> fileData_;
    int postFormat_ = NKURLEncodedPostFormat;
    StringEncoding stringEncoding_ = UTF8StringEncoding;
};

} // namespace zd
