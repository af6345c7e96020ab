// Road Track page: draws every recording of "trace.kml", which the program hands over
// with traceShowKml(text), as one coloured line, fitted to the tracks' bounds, with the
// recording's name on hover. The page reads no file itself. Map tiles are optional:
// without a network the lines are drawn on a plain background.
(function () {
  "use strict";

  var params = new URLSearchParams(window.location.search);

  // Distinct, readable colours; recordings beyond the list reuse them in turn.
  var palette = ["#e6194b", "#3cb44b", "#4363d8", "#f58231", "#911eb4", "#42d4f4", "#f032e6",
                 "#bfef45", "#469990", "#9a6324", "#800000", "#808000", "#000075", "#ffe119"];

  var map = L.map("map", { preferCanvas: false, zoomControl: true }).setView([0, 0], 2);
  if (params.get("tiles") !== "none") {
    L.tileLayer("https://tile.openstreetmap.org/{z}/{x}/{y}.png", {
      maxZoom: 19,
      attribution: "&copy; OpenStreetMap contributors"
    }).addTo(map);
  }

  var lines = [];
  var state = "loading";

  function showStatus(text) {
    var box = document.getElementById("status");
    box.textContent = text;
    box.hidden = !text;
  }

  // "lon,lat,alt" tuples separated by blanks and line breaks.
  function parseCoordinates(text) {
    var points = [];
    text.trim().split(/\s+/).forEach(function (tuple) {
      var parts = tuple.split(",");
      if (parts.length < 2) return;
      var lon = parseFloat(parts[0]);
      var lat = parseFloat(parts[1]);
      if (isFinite(lat) && isFinite(lon)) points.push([lat, lon]);
    });
    return points;
  }

  function firstText(element, tag) {
    var found = element.getElementsByTagNameNS("*", tag);
    return found.length ? found[0].textContent : "";
  }

  // A recording's name comes from a file: it is shown as text, never read as markup
  // (Leaflet writes string content as HTML, an element as it is).
  function nameLabel(name) {
    var label = document.createElement("span");
    label.textContent = name;
    return label;
  }

  function draw(kmlText) {
    var doc = new DOMParser().parseFromString(kmlText, "application/xml");
    if (doc.getElementsByTagName("parsererror").length) throw new Error("trace.kml is not a valid document");
    var placemarks = doc.getElementsByTagNameNS("*", "Placemark");
    var bounds = L.latLngBounds([]);
    for (var i = 0; i < placemarks.length; ++i) {
      var name = firstText(placemarks[i], "name");
      var points = parseCoordinates(firstText(placemarks[i], "coordinates"));
      if (!points.length) continue;
      var line = L.polyline(points, { color: palette[lines.length % palette.length], weight: 5, opacity: 0.85 });
      line.bindTooltip(nameLabel(name), { sticky: true });
      line.addTo(map);
      lines.push(line);
      bounds.extend(line.getBounds());
    }
    if (bounds.isValid()) map.fitBounds(bounds, { padding: [20, 20], maxZoom: 17 });
    showStatus(lines.length ? "" : "There is no track to show.");
  }

  function clear() {
    lines.forEach(function (line) { map.removeLayer(line); });
    lines = [];
  }

  // The program hands the document over as a string; the page never reads the file.
  window.traceShowKml = function (kmlText) {
    clear();
    if (typeof kmlText !== "string") {
      state = "error: no track document";
      showStatus("Cannot read the track file.");
      return;
    }
    try {
      draw(kmlText);
      state = "ready";
    } catch (error) {
      state = "error: " + error.message;
      showStatus("Cannot read the track file: " + error.message);
    }
  };

  // For the program and its tests.
  window.traceState = function () { return state; };
  window.traceLineCount = function () { return lines.length; };
  window.traceLineNames = function () {
    return lines.map(function (line) { return line.getTooltip().getContent().textContent; });
  };
})();
