#pragma once

// The reading end of the meter page's GET /frames for the measuring tools: it
// takes the bytes of the HTTP answer as they arrive (head, then a body that
// is chunked or not) and hands out the data of each server-sent event, which
// is one frame line. Enough of HTTP for this one answer, no more.

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace peakwell::bench {

// The request a browser's EventSource makes, as far as the server cares.
inline std::string eventStreamRequest() {
    return "GET /frames HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
}

class HttpEventStream {
public:
    // Takes the next bytes; returns the data of every event they complete.
    std::vector<std::string> feed(std::string_view bytes) {
        raw_.append(bytes);
        dechunk();
        std::vector<std::string> events;
        std::size_t end;
        while ((end = body_.find('\n')) != std::string::npos) {
            std::string_view line(body_.data(), end);
            if (line.substr(0, 6) == "data: ") events.emplace_back(line.substr(6));
            body_.erase(0, end + 1);
        }
        return events;
    }

    // The answer's status code once its head has arrived (0 before), and
    // whether the body has ended (the last chunk came) or cannot be read.
    int status() const { return status_; }
    bool broken() const { return broken_; }

private:
    void dechunk() {
        for (;;) {
            if (!headRead_) {
                const auto end = raw_.find("\r\n\r\n");
                if (end == std::string::npos) return;
                const std::string head = raw_.substr(0, end + 2);
                status_ = head.size() > 12 ? std::atoi(head.c_str() + 9) : -1;
                chunked_ = head.find("\r\nTransfer-Encoding: chunked\r\n") != std::string::npos;
                raw_.erase(0, end + 4);
                headRead_ = true;
                if (status_ != 200) broken_ = true;
                continue;
            }
            if (!chunked_) {
                body_.append(raw_);
                raw_.clear();
                return;
            }
            if (chunkLeft_ > 0) {
                const std::size_t take = std::min(chunkLeft_, raw_.size());
                body_.append(raw_, 0, take);
                raw_.erase(0, take);
                chunkLeft_ -= take;
                if (chunkLeft_ > 0) return;
                afterChunk_ = true;
                continue;
            }
            if (afterChunk_) {
                if (raw_.size() < 2) return;
                raw_.erase(0, 2);  // the line end after a chunk's data
                afterChunk_ = false;
                continue;
            }
            const auto end = raw_.find("\r\n");
            if (end == std::string::npos) return;
            chunkLeft_ = std::strtoul(raw_.c_str(), nullptr, 16);
            raw_.erase(0, end + 2);
            if (chunkLeft_ == 0) {
                broken_ = true;  // the last chunk: the stream is over
                return;
            }
        }
    }

    std::string raw_;
    std::string body_;
    bool headRead_ = false;
    bool chunked_ = false;
    bool afterChunk_ = false;
    bool broken_ = false;
    std::size_t chunkLeft_ = 0;
    int status_ = 0;
};

}  // namespace peakwell::bench
