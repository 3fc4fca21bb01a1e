/*
 * Builds the operator's plain-http feed address from the build-time host.
 */
#include "app/feed_url.h"

#include "build_config.h"

std::string builtInFeedUrl() {
    return std::string("http://") + build_config::FeedHost + "/xmloddsfeed/tessarineodds.aspx";
}
