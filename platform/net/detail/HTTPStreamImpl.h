// The private state of an HTTPStream, shared by the stream and the multi
// handle that drives it.
#pragma once

#include "platform/net/HTTPHeadReader.h"
#include "platform/net/HTTPStream.h"
#include "platform/net/InputStream.h"
#include "platform/net/detail/CurlMulti.h"

#include <curl/curl.h>

namespace zd {

struct HTTPStream::Impl {
    // The stream, while it exists; weakOwner is what marks go by, so a mark
    // made while the stream is being destroyed elsewhere stays harmless.
    HTTPStream* owner = nullptr;
    Weak<HTTPStream> weakOwner;
    HTTPMessage request;

    // Body: a stream over memory, a file or a wrapper of either; or none.
    Ref<InputStream> body;
    bool bodyOpen = false;
    std::uint64_t bodyOffset = 0;
    std::uint64_t bodySize = 0;
    std::uint64_t bytesWritten = 0;
    // A small body curl sends from memory, whole, in the same write as the
    // head (see configure()).
    std::string wholeBody;
    bool sendsWholeBody = false;

    std::optional<Proxy> proxy;
    TLSSettings tls;
    bool forceNewConnection = false;
    bool forbidReuse = false;
    ReusePolicy reusePolicy;
    double maxIdleSeconds = 0;
    int maxSends = 2;
    int timesSent = 0;
    // curl wanted to send the request once more than maxSends allows.
    bool resendRefused = false;

    // Shared, so that an event can hold on to it while the client replaces it.
    std::shared_ptr<const Client> client;
    std::shared_ptr<detail::CurlMulti> multi;
    bool scheduled = false;
    bool paused = false;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Status status = Status::NotOpen;
    std::optional<Error> error;

    // The head being read, then the complete one.
    HTTPHeadReader headReader;
    std::optional<HTTPMessage> head;
    bool connectionReused = false;
    bool replyBytesArrived = false;

    std::string received;
    size_t receivedOffset = 0;

    bool openEventPending = false;
    bool headEventPending = false;
    bool transferDone = false;
    CURLcode result = CURLE_OK;

    explicit Impl(HTTPMessage message) : request(std::move(message)) {}

    bool hasBody() const { return static_cast<bool>(body); }
    size_t available() const { return received.size() - receivedOffset; }

    bool configure();
    // Reads a small body that may be sent again into wholeBody; false (with
    // the error) when it cannot be read.
    bool readWholeBody();
    // How much of wholeBody curl has sent so far.
    std::uint64_t wholeBodyBytesSent() const;
    void detachFromCurl();
    void transferFinished(CURLcode code);
    // Tells the client what has happened since it last heard.
    void deliverEvents();
    void emit(Event event);
    void markDirty();

    static size_t onHeader(char* data, size_t size, size_t count, void* userp);
    static size_t readHeaderLine(char* data, size_t size, size_t count, void* userp);
    static size_t takeBodyBytes(char* data, size_t size, size_t count, void* userp);
    static size_t onWrite(char* data, size_t size, size_t count, void* userp);
    static size_t onRead(char* buffer, size_t size, size_t count, void* userp);
    static int onSeek(void* userp, curl_off_t offset, int origin);
    static int onPrerequest(void* userp, char* remoteIP, char* localIP, int remotePort, int localPort);
};

} // namespace zd
