#include "server/metrics.h"

#include <cstdio>

void Metrics::Record(const std::string& route, const std::string& method, int status, std::chrono::nanoseconds took) {
  const double s = std::chrono::duration<double>(took).count();
  std::lock_guard lock(mu_);
  ++requests_[{route, method, status}];
  Histogram& h = latency_[route];
  for (size_t i = 0; i < kBuckets.size(); ++i)
    if (s <= kBuckets[i]) ++h.counts[i];
  ++h.count;
  h.sum += s;
}

void Metrics::RecordError(const std::string& kind) {
  std::lock_guard lock(mu_);
  ++errors_[kind];
}

std::string Metrics::Render() const {
  std::lock_guard lock(mu_);
  std::string out;
  char line[512];
  out += "# HELP twinpix_requests_total Requests answered, by route, method and status.\n";
  out += "# TYPE twinpix_requests_total counter\n";
  for (const auto& [k, n] : requests_) {
    const auto& [route, method, status] = k;
    std::snprintf(line, sizeof line, "twinpix_requests_total{route=\"%s\",method=\"%s\",status=\"%d\"} %llu\n",
                  route.c_str(), method.c_str(), status, n);
    out += line;
  }
  out += "# HELP twinpix_request_duration_seconds Time from a request's arrival to its answer.\n";
  out += "# TYPE twinpix_request_duration_seconds histogram\n";
  for (const auto& [route, h] : latency_) {
    for (size_t i = 0; i < kBuckets.size(); ++i) {
      std::snprintf(line, sizeof line, "twinpix_request_duration_seconds_bucket{route=\"%s\",le=\"%g\"} %llu\n",
                    route.c_str(), kBuckets[i], h.counts[i]);
      out += line;
    }
    std::snprintf(line, sizeof line,
                  "twinpix_request_duration_seconds_bucket{route=\"%s\",le=\"+Inf\"} %llu\n"
                  "twinpix_request_duration_seconds_sum{route=\"%s\"} %.9f\n"
                  "twinpix_request_duration_seconds_count{route=\"%s\"} %llu\n",
                  route.c_str(), h.count, route.c_str(), h.sum, route.c_str(), h.count);
    out += line;
  }
  out += "# HELP twinpix_errors_total Refused or failed requests, by error kind.\n";
  out += "# TYPE twinpix_errors_total counter\n";
  for (const auto& [kind, n] : errors_) {
    std::snprintf(line, sizeof line, "twinpix_errors_total{kind=\"%s\"} %llu\n", kind.c_str(), n);
    out += line;
  }
  out += "# HELP twinpix_open_connections Connections open now.\n# TYPE twinpix_open_connections gauge\n";
  out += "twinpix_open_connections " + std::to_string(connections_.load()) + "\n";
  out += "# HELP twinpix_requests_in_flight Requests being read or answered now.\n"
         "# TYPE twinpix_requests_in_flight gauge\n";
  out += "twinpix_requests_in_flight " + std::to_string(inFlight_.load()) + "\n";
  return out;
}
