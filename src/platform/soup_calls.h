#pragma once

#include <libsoup/soup.h>

#include <string>

namespace sorvane {

// The HTTP library's calls that the download makes. The library and the dozen libraries it
// pulls in (Kerberos, SQLite, HTTP/2, public suffixes) serve only the skin download, which
// most runs never make: loaded with the program they cost every start their mapping and
// relocations, and their pages count against the meter's memory. So they are loaded the first
// time a download begins, and these pointers bound then.
struct SoupCalls {
    decltype(&soup_session_new_with_options) sessionNewWithOptions;
    decltype(&soup_session_remove_feature_by_type) sessionRemoveFeatureByType;
    decltype(&soup_session_send_async) sessionSendAsync;
    decltype(&soup_session_send_finish) sessionSendFinish;
    decltype(&soup_content_decoder_get_type) contentDecoderType;
    decltype(&soup_message_new_from_uri) messageNewFromUri;
    decltype(&soup_message_set_flags) messageSetFlags;
    decltype(&soup_message_get_uri) messageGetUri;
    decltype(&soup_message_get_status) messageGetStatus;
    decltype(&soup_message_get_reason_phrase) messageGetReasonPhrase;
    decltype(&soup_message_get_response_headers) messageGetResponseHeaders;
    decltype(&soup_message_headers_get_one) headersGetOne;
    decltype(&soup_message_headers_get_encoding) headersGetEncoding;
    decltype(&soup_message_headers_get_content_length) headersGetContentLength;
};

// The calls, loaded on the first use and kept for the run; null when the library or one of
// its calls cannot be found, with the reason in problem.
const SoupCalls* soupCalls(std::string& problem);

} // namespace sorvane
