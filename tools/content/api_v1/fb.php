<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<title>펠모리아 소식 나누기</title>
</head>
<body>
<h1>소식 나누기</h1>
<p>이 쪽은 시험용 공유 페이지입니다. 실제로 아무것도 올리지 않아요.</p>
<p><a href="/prof/index_ver3.php">다른 게임 둘러보기</a></p>
</body>
</html>
