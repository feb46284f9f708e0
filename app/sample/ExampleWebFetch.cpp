/*
 * Starts one download in start and copies its outcome into the described fields when the callback
 * runs.
 */
#include "app/sample/ExampleWebFetch.h"

#include "engine/core/Describe.h"
#include "engine/platform/WebModule.h"

TIDEMAW_COMPONENT(ExampleWebFetch) {
  d.field("url", &ExampleWebFetch::url);
  d.field("timeout", &ExampleWebFetch::timeout);
  d.field("status", &ExampleWebFetch::status);
  d.field("firstLine", &ExampleWebFetch::firstLine);
  d.field("bytes", &ExampleWebFetch::bytes);
}

void ExampleWebFetch::start() {
  eng::DownloadOptions options;
  options.timeoutSeconds = timeout;
  // The owner form: no callback once this component is gone.
  eng::web().download(url, options, this, [this](const eng::DownloadResult& r) {
    status = r.ok ? "ok" : "failed: " + r.error;
    bytes = int(r.body.size());
    // Without a newline, find returns npos and substr takes the whole body; an empty body gives an
    // empty line.
    firstLine = r.body.substr(0, r.body.find('\n'));
  });
}
