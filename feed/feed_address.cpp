#include "feed/feed_address.h"

#include "build_config.h"

std::string feedAddress() {
    return std::string("http://") + build_config::FeedHost + "/xmloddsfeed/tessarineodds.aspx";
}
