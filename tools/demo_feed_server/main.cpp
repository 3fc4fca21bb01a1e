/*
 * Reads --port, --interval and --seed as flag and value pairs, then serves feeds from one
 * FeedAnswers at a single path through an HttpListener and prints the address it listens on. Other
 * paths get a 404. Bad arguments print the usage and exit with 2, and an exception exits with 1.
 */
#include "feed_answers.h"
#include "http_listener.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view FeedPath = "/xmloddsfeed/tessarineodds.aspx";
constexpr std::string_view Usage =
    "usage: brenlow-demo-feed-server [--port P] [--interval SECONDS] [--seed S]\n"
    "Serves odds feeds on 127.0.0.1 for trying Brenlow: one book of matches whose odds move\n"
    "from feed to feed, at most one feed every SECONDS (120 by default); the same seed gives\n"
    "the same feeds.\n";

// Only 1 to 9 decimal digits are accepted, so stoul can neither throw nor overflow; "007" gives 7,
// and a value above `maximum` is rejected.
std::optional<unsigned long> number(std::string_view text, unsigned long maximum) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const unsigned long value = std::stoul(std::string(text));
    return value <= maximum ? std::optional{value} : std::nullopt;
}

int usage(std::string_view problem) {
    std::cerr << "brenlow-demo-feed-server: " << problem << "\n" << Usage;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    unsigned long port = 0;
    unsigned long interval = 120;
    std::optional<unsigned long> seed;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--help") {
            std::cout << Usage;
            return 0;
        }
        if (i + 1 >= argc)
            return usage(std::string(flag) + " needs a value");
        // The limit depends on the flag: 65535 for --port, 999999999 for --seed, and 86400 (one
        // day in seconds) for anything else. An unknown flag therefore has its value checked
        // before the flag itself is rejected.
        const std::optional<unsigned long> value = number(argv[++i], flag == "--port"   ? 65535
                                                                     : flag == "--seed" ? 999999999
                                                                                        : 86400);
        if (!value)
            return usage(std::string("bad value for ") + std::string(flag));
        if (flag == "--port")
            port = *value;
        else if (flag == "--interval")
            interval = *value;
        else if (flag == "--seed")
            seed = *value;
        else
            return usage("unknown option " + std::string(flag));
    }
    try {
        HttpListener listener{static_cast<std::uint16_t>(port)};
        // Without --seed, a random_device value is used, so each run gives different feeds; the
        // book opens at the moment the server starts.
        FeedAnswers answers{std::chrono::seconds{interval},
                            static_cast<std::uint32_t>(seed.value_or(std::random_device{}())),
                            FeedAnswers::Clock::now()};
        std::cout << "Serving odds feeds at http://127.0.0.1:" << listener.port() << FeedPath
                  << std::endl;
        // run never returns, so the program ends only through an exception, whether it is thrown
        // while starting or while answering a request.
        listener.run([&](const std::string& path) -> HttpListener::Reply {
            if (path != FeedPath)
                return {404, "not found"};
            return {200, answers.answer(FeedAnswers::Clock::now())};
        });
    } catch (const std::exception& error) {
        std::cerr << "brenlow-demo-feed-server: " << error.what() << "\n";
        return 1;
    }
}
