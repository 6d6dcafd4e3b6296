// The toolkit's language module of the tests, served in-process as "XTPResource.dll".
STRINGTABLE
BEGIN
  100 "Couleurs"
END
