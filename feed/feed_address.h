#pragma once

#include <string>
#include <string_view>

// The operator's odds feed, at the address fixed at build time (BRENLOW_FEED_URL).
std::string feedAddress();

// Whether `url` is an http:// or https:// address, the only kinds the feed is fetched from;
// any other scheme, or none, could read a local file or speak another protocol.
bool isFeedAddress(std::string_view url);

// What both programs say when --feed-url is not such an address.
inline constexpr const char* NotAFeedAddress = "--feed-url must be an http:// or https:// address";
