// The ads' own codecs on what they carry: the request parameters as the ad
// script receives them (about 1 KB of JSON, read and written), a script
// answer with a few hundred tracking URLs (about 40 KB), and web-safe
// base-64 of an encrypted location and of a 16 KB button image. Bytes/s is
// the input size.
#include "ads/AKBaseNStringEncoding.h"
#include "ads/AKJSONCodec.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace zd;

// Mixes strings, integers, doubles, an array and a nested dictionary, so that one text takes the
// codec through all of these. The session_id is above 2147483647 and so needs more than a signed
// 32-bit integer.
Value requestParameters() {
    Dictionary parameters{{"app_name", Value("1.5.7.iphone.org.zendrel.app")},
                          {"isu", Value("0123456789ABCDEF0123456789ABCDEF")},
                          {"platform", Value("Phone")},
                          {"submodel", Value("x86_64")},
                          {"hl", Value("en-us")},
                          {"u_audio", Value("1")},
                          {"u_so", Value("p")},
                          {"u_sd", Value("1")},
                          {"u_w", Value("320")},
                          {"u_h", Value("480")},
                          {"js", Value("adk-sdk-v4.1.1")},
                          {"net", Value("wi")},
                          {"kw", Value(Array{Value("forum"), Value("cars"), Value("motorbikes")})},
                          {"zloc", Value("e1+" + std::string(120, 'A'))},
                          {"session_id", Value(3141592653u)},
                          {"ptime", Value("123456")},
                          {"preqs", Value(42)},
                          {"slotname", Value("ca-pub-0000000000000000")},
                          {"ad_frame", Value(Dictionary{{"x", Value(0.0)}, {"y", Value(0.0)}, {"w", Value(320.0)},
                                                        {"h", Value(50.0)}})}};
    return Value(std::move(parameters));
}

std::string scriptAnswer() {
    std::string json = "{\"type\":\"html\",\"url\":\"http://serve.ads.example.net/ad?slot=1\",\"tracking\":[";
    for (int i = 0; i < 400; ++i) {
        // The comma goes before each entry but the first, since JSON allows none after the last.
        if (i) json += ',';
        json += "\"http://serve.ads.example.net/t?i=" + std::to_string(i) + "&s=\\u00e9\\/x\"";
    }
    return json + "]}";
}

// The codec and the parameters are made before the loop, so only the writing is timed. The
// parameters must be something the codec can write, as the result is dereferenced at once.
void BM_AdsJSONWriteParameters(benchmark::State& state) {
    AKJSONCodec codec;
    const Value parameters = requestParameters();
    size_t bytes = 0;
    for (auto _ : state) {
        auto text = codec.stringWithObject(parameters);
        // The length is known only after a write; the input does not change, so the last pass's
        // length stands for all of them in the rate.
        bytes = text->size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_AdsJSONWriteParameters);

void BM_AdsJSONRead(benchmark::State& state, std::string text) {
    AKJSONCodec codec;
    for (auto _ : state) {
        auto value = codec.objectWithString(text);
        // Keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// The arguments are built once, when the benchmark is registered, so neither writing the
// parameters nor putting the answer together is part of the time.
BENCHMARK_CAPTURE(BM_AdsJSONRead, parameters, *AKJSONCodec().stringWithObject(requestParameters()));
BENCHMARK_CAPTURE(BM_AdsJSONRead, script_answer, scriptAnswer());

// Each pass encodes and decodes, but the bytes are counted once, so the rate is that of the round
// trip.
void BM_AdsBase64Websafe(benchmark::State& state) {
    auto encoding = AKBaseNStringEncoding::rfc4648Base64WebsafeStringEncoding();
    // Both sizes leave one byte over after the groups of three, so the unpadded ending is
    // exercised: 160 bytes become 214 characters, not 216.
    encoding->setDoPad(false);
    Data bytes(static_cast<size_t>(state.range(0)));
    // Since 131 is odd, the low byte runs through all 256 values before it repeats, so the encoder
    // meets varied input that is the same on every run.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131);
    for (auto _ : state) {
        std::string text = encoding->encode(bytes);
        auto back = encoding->decode(text);
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_AdsBase64Websafe)->Arg(160)->Arg(16384);

} // namespace
