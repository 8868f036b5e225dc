<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>MainWindow</name>
    <message>
        <source>Active Vehicle Connections</source>
        <translation>Aktive Fahrzeugverbindungen</translation>
    </message>
</context>
<context>
    <name>TranslationProbe</name>
    <message>
        <source>Vehicle</source>
        <translation>Fahrzeug</translation>
    </message>
</context>
</TS>
