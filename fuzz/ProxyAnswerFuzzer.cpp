// Any bytes as the answer of a proxy auto-configuration script. Each choice
// comes from one entry, names a host and a port in range, and the choices
// written back as an answer read as the same choices.
#include "platform/net/ProxyAutoConfiguration.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    using Choice = zd::ProxyAutoConfiguration::Choice;
    const std::vector<Choice> choices = zd::ProxyAutoConfiguration::parseAnswer(answer);
    if (choices.size() > static_cast<size_t>(std::count(answer.begin(), answer.end(), ';')) + 1) std::abort();
    std::string written;
    for (const Choice& choice : choices) {
        if (!choice) {
            written += "DIRECT; ";
            continue;
        }
        if (choice->host.empty() || choice->host.find(';') != std::string::npos || choice->port < 0 ||
            choice->port > 65535)
            std::abort();
        using Type = zd::HTTPStream::Proxy::Type;
        written += choice->type == Type::HTTP ? "PROXY " : choice->type == Type::SOCKS4 ? "SOCKS4 " : "SOCKS5 ";
        written += choice->host.find(':') != std::string::npos ? "[" + choice->host + "]" : choice->host;
        written += ":" + std::to_string(choice->port) + "; ";
    }
    const std::vector<Choice> again = zd::ProxyAutoConfiguration::parseAnswer(written);
    if (again.size() != choices.size()) std::abort();
    for (size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].has_value() != again[i].has_value()) std::abort();
        if (choices[i] && (choices[i]->host != again[i]->host || choices[i]->port != again[i]->port ||
                           choices[i]->type != again[i]->type))
            std::abort();
    }
    return 0;
}
