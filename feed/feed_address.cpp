#include "feed/feed_address.h"

#include "build_config.h"

#include <strings.h>

std::string feedAddress() {
    return build_config::FeedUrl;
}

bool isFeedAddress(std::string_view url) {
    const auto hasScheme = [url](std::string_view prefix) {
        // The size test keeps strncasecmp from reading past the end of a shorter url.
        return url.size() >= prefix.size() &&
               ::strncasecmp(url.data(), prefix.data(), prefix.size()) == 0;
    };
    return hasScheme("http://") || hasScheme("https://");
}
