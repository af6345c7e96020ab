// The map beside the player: one marker at the car's position and the recording's GPS
// track drawn under it. The program calls the functions below with numbers written
// with "." as decimal point; they do nothing harmful when called before initialize()
// or when Leaflet could not be loaded.

var START_LATITUDE = -25.363882;
var START_LONGITUDE = 131.044922;
var START_ZOOM = 16;

var map = null;
var marker = null;
var track = null;
// Last position given to the marker, kept even without a map so it can be read back.
var markerLatLng = [START_LATITUDE, START_LONGITUDE];

function isCoordinate(latitude, longitude) {
  return typeof latitude === "number" && typeof longitude === "number" &&
         isFinite(latitude) && isFinite(longitude) &&
         Math.abs(latitude) <= 90 && Math.abs(longitude) <= 180;
}

function initialize() {
  if (map !== null || typeof L === "undefined")
    return;
  map = L.map("map_canvas", { zoomControl: true, attributionControl: true })
           .setView([START_LATITUDE, START_LONGITUDE], START_ZOOM);
  L.tileLayer("https://tile.openstreetmap.org/{z}/{x}/{y}.png", {
    maxZoom: 19,
    attribution: "&copy; OpenStreetMap contributors"
  }).addTo(map);
  marker = L.marker([START_LATITUDE, START_LONGITUDE]).addTo(map);
  markerLatLng = [START_LATITUDE, START_LONGITUDE];
}

// Centres the map on the point and moves the marker there.
function marker_move(latitude, longitude) {
  if (!isCoordinate(latitude, longitude))
    return;
  markerLatLng = [latitude, longitude];
  if (map === null)
    return;
  marker.setLatLng(markerLatLng);
  map.setView(markerLatLng, map.getZoom(), { animate: false });
}

// Centres the map on the point only.
function marker_init(latitude, longitude) {
  if (!isCoordinate(latitude, longitude) || map === null)
    return;
  map.setView([latitude, longitude], map.getZoom(), { animate: false });
}

// Draws the recording's track, an array of [latitude, longitude] pairs, under the
// marker; replaces the previous track. An empty array just removes it.
function track_show(points) {
  track_clear();
  if (map === null || !Array.isArray(points))
    return;
  var valid = points.filter(function (p) {
    return Array.isArray(p) && isCoordinate(p[0], p[1]);
  });
  if (valid.length === 0)
    return;
  track = L.polyline(valid, { color: "#2fa8ff", weight: 4, opacity: 0.85, interactive: false }).addTo(map);
}

function track_clear() {
  if (track !== null && map !== null)
    map.removeLayer(track);
  track = null;
}

// Read-back for the program (and its tests): where the marker is, and the track drawn.
function marker_position() {
  if (marker !== null) {
    var p = marker.getLatLng();
    return [p.lat, p.lng];
  }
  return markerLatLng.slice();
}

function track_point_count() {
  return track === null ? 0 : track.getLatLngs().length;
}

function map_ready() {
  return map !== null;
}

// The page's own start: the content security policy allows no script in the page itself.
window.addEventListener("load", initialize);
